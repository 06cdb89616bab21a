#pragma once

#include <QDialog>

class Command;
class QGroupBox;
class QLineEdit;

// The login dialog: a Yahoo ID and a password. It accepts when both are filled; its holder then
// reads them and starts the connection. The status line texts go out through statusLine.
class frmLogin : public QDialog
{
    Q_OBJECT

public:
    explicit frmLogin(QWidget *parent = nullptr);

    QString userId() const;
    QString password() const;

Q_SIGNALS:
    void statusLine(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cmdLogin_Click();

    QGroupBox *m_fLogin;
    QLineEdit *m_txtID;
    QLineEdit *m_txtPassword;
    Command *m_cmdLogin;
};
