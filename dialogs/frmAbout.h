#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The about box: product name and version, the web address (a click opens it) and a notice.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit frmAbout(QWidget *parent = nullptr);

Q_SIGNALS:
    // The web page could not be opened (no program to show it): the address.
    void openFailed(const QString &address);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void lblVersion_Click();

    QLabel *m_picIcon;
    QLabel *m_lblTitle;
    QLabel *m_lblVersion;
    QLabel *m_Label1;
    QPushButton *m_cmdOK;
};
