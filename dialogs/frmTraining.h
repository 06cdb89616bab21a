#pragma once

#include <QDialog>

class Command;
class HelpLink;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

// Conversation training: browses, adds, changes and deletes the entries of the live training
// table, so that the bot answers with a saved change at once. Modeless; it deletes itself when
// it closes, and every close writes the training file.
class frmTraining : public QDialog
{
    Q_OBJECT

public:
    enum class EditState { Browsing, Editing };

    explicit frmTraining(QWidget *parent = nullptr);
    ~frmTraining() override;

    EditState editState() const { return m_editState; }

    // Each column's width for a list as wide as listWidth pixels: half the list's width in twips,
    // fraction dropped, less 50 twips, back in pixels at 96 dots per inch.
    static int columnWidthFor(int listWidth);

public Q_SLOTS:
    // Closes as the close box does, so that the training file is written.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setEditState(EditState state);
    QTreeWidgetItem *addRow(int entryIndex);
    // An entry was deleted from the table: rows and the entry under edit follow their entries.
    void entryDeleted(int entryIndex);

    void lstTraining_Click();
    void cmdAdd_Click();
    void cmdEdit_MouseDown();
    void cmdSave_MouseDown();
    void cmdDelete_MouseDown();
    void cmdClose_Click();

    QGroupBox *m_fTraining;
    QTreeWidget *m_lstTraining;
    Command *m_cmdDelete;
    Command *m_cmdEdit;
    Command *m_cmdAdd;
    QGroupBox *m_fEdit;
    QList<QLabel *> m_labels;
    QLineEdit *m_txtMessage;
    QLineEdit *m_txtResponse1;
    QLineEdit *m_txtResponse2;
    QLineEdit *m_txtResponse3;
    Command *m_cmdSave;
    Command *m_cmdClose;
    HelpLink *m_helpLink;

    EditState m_editState = EditState::Browsing;
    // The entry that Save writes, by its place in the table (kept up to date as entries before
    // it are deleted); -1 when there is none or it was deleted.
    int m_editEntry = -1;
    // Its row when the edit began with Edit; none when it began with Add.
    QTreeWidgetItem *m_editRow = nullptr;
};
