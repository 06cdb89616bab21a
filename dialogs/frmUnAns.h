#pragma once

#include <QDialog>
#include <QStringList>

class Command;
class HelpLink;
class QGroupBox;
class QLineEdit;
class QTreeWidget;

// The messages the bot had no answer for: the operator writes a response to each and trains the
// answered ones into the live training table. Modeless; it deletes itself when it closes, and
// every close writes the training file.
class frmUnAns : public QDialog
{
    Q_OBJECT

public:
    explicit frmUnAns(QWidget *parent = nullptr);

public Q_SLOTS:
    // Closes as the close box does: the training file is written, nothing is trained.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void lstUnAns_Click();
    void cmdSave_MouseDown();
    // Train.
    void cmdClose_MouseDown();

    QGroupBox *m_fUnAns;
    QTreeWidget *m_lstUnAns;
    QGroupBox *m_fEdit;
    QLineEdit *m_txtMessage;
    QLineEdit *m_txtResponse1;
    Command *m_cmdSave;
    Command *m_cmdClose;
    HelpLink *m_helpLink;

    // The lines of UnAns.dat as the list was filled from them.
    QStringList m_listedLines;
};
