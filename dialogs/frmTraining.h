#pragma once

#include "dialogs/formparts.h"

#include "training/knownmessages.h"
#include "training/trainingimpact.h"

#include <QPersistentModelIndex>

#include <optional>

class Command;
class FormStretch;
class HelpLink;
class MessageList;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
struct BotSettings;
class TrainingTableFilter;
class TrainingStore;
class TrainingTableModel;

// Conversation training: browses, adds, changes and deletes the entries of the live training
// table, so that the bot answers with a saved change at once. Modeless; it deletes itself when
// it closes, and every close writes the training file; an entry this dialog added or saved whose
// message is still empty is dropped first, so no entry without a message is written. The list is a
// view of the table's model: an edit or a delete made in any open dialog shows here at once. A
// filter box above the list narrows it to the rows whose message or responses contain the typed
// text.
// Beside them: "Ask the bot" (the answer the bot would give a typed message now, the lookup
// that found it and the trained message that matched; nothing is sent or recorded), and what
// the change under edit (or the delete of the selected row) would do before it is made: the
// known messages whose answer it changes, with the answers before and after.
class frmTraining : public ToolDialog
{
    Q_OBJECT

public:
    enum class EditState { Browsing, Editing };

    // A view of store's training table, through the store's table model; settings give the
    // default response as it stands (read at each question). Both must outlive the dialog.
    frmTraining(TrainingStore &store, const BotSettings &settings, QWidget *parent = nullptr);

    EditState editState() const { return m_editState; }

    // Each column's width for a list as wide as listWidth pixels: half the list's width in twips,
    // fraction dropped, less 50 twips, back in pixels at 96 dots per inch.
    static int columnWidthFor(int listWidth);
    // The least width of the list at which its four columns share it, none narrower than at
    // the design size.
    static int fourColumnsWidth();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Larger than the design size, the list takes the extra room; the size is kept.
    void makeResizable();
    void fitColumns();

    void setEditState(EditState state);
    // The table row of the selected row, or -1.
    int selectedEntry() const;
    // Deletes the entries this dialog added or saved that have no message.
    void dropEntriesWithoutMessage();

    void lstTraining_Click();
    void cmdAdd_Click();
    void cmdEdit_MouseDown();
    void cmdSave_MouseDown();
    void cmdDelete_MouseDown();
    void cmdClose_Click();

    // Ask the bot and the impact panel.
    QWidget *buildCheckPanel();
    void askTheBot();
    void showImpact();
    // The change under edit, or the delete of the selected row; false for none.
    bool pendingChange(TrainingChange *change, QString *caption) const;
    const KnownMessages &knownMessages();

    TrainingStore &m_store;
    TrainingTableModel &m_table;
    TrainingTableFilter *m_rows;
    QGroupBox *m_fTraining;
    QLineEdit *m_txtFilter;
    MessageList *m_lstTraining;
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
    FormStretch *m_stretch = nullptr;

    const BotSettings &m_settings;
    QLineEdit *m_txtAsk = nullptr;
    QLabel *m_lblAsk = nullptr;
    QLabel *m_lblImpact = nullptr;
    QTreeWidget *m_lstImpact = nullptr;
    // Gathered when first needed; gathered again after the table changes.
    std::optional<KnownMessages> m_known;

    EditState m_editState = EditState::Browsing;
    // The entry that Save writes; it follows its entry as others are deleted, and is invalid
    // when there is none or it was deleted.
    QPersistentModelIndex m_editEntry;
    // The edit began with Add: the entry gets its row here when it is saved.
    bool m_editAdded = false;
    // The entries this dialog added or saved: those without a message are dropped on close.
    QList<QPersistentModelIndex> m_touchedEntries;
};
