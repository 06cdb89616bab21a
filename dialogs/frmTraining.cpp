/*
 * Shows the training table in an editable list and keeps a side panel that previews the bot's
 * answers and the effect of a pending change. The list reads the store's table model through a
 * filter, so row numbers from the list are mapped back to table rows before any edit or delete.
 * Add and Edit move the dialog into editing, remembering the entry as a persistent index; Save
 * writes the boxes into that entry, and every entry added or saved is recorded. On close, recorded
 * entries left without a message are deleted and the training file is written. The panel refreshes
 * on typing, on button presses, on selection changes and on every change of the table model, which
 * also discards the cached known messages.
 */
#include "dialogs/frmTraining.h"

#include "controls/command.h"
#include "core/textfunctions.h"
#include "dialogs/formstretch.h"
#include "dialogs/helplink.h"
#include "dialogs/impactview.h"
#include "dialogs/trainingfile.h"
#include "settings/botsettings.h"
#include "training/trainingstore.h"
#include "training/trainingtablemodel.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

using namespace FormParts;

namespace {

// Fifteen twips make one pixel at 96 dots per inch (1440 twips to the inch).
constexpr int TwipsPerPixel = 15;
// The list's width at the design size.
constexpr int DesignListWidth = 342;
// The number of columns that fitColumns shares the list's width among.
constexpr int ColumnCount = 4;

} // namespace

// The members are initialized in the header's declaration order, and m_fTraining is declared
// before the widgets placed in it, so it exists when they are created.
frmTraining::frmTraining(TrainingStore &store, const BotSettings &settings, QWidget *parent)
    : ToolDialog(parent)
    , m_store(store)
    , m_table(store.model())
    , m_rows(new TrainingTableFilter(m_table, this))
    , m_fTraining(new QGroupBox(this))
    , m_txtFilter(new QLineEdit(m_fTraining))
    , m_lstTraining(new MessageList(m_fTraining, "lstTraining", QRect(10, 42, 342, 160)))
    , m_cmdDelete(button(m_fTraining, "cmdDelete", QStringLiteral("Delete"), Command::LightRed,
          QRect(97, 210, 81, 25)))
    , m_cmdEdit(button(m_fTraining, "cmdEdit", QStringLiteral("Edit"), Command::LightRed,
          QRect(184, 210, 81, 25)))
    , m_cmdAdd(button(
          m_fTraining, "cmdAdd", QStringLiteral("Add"), Command::LightRed, QRect(271, 210, 81, 25)))
    , m_fEdit(new QGroupBox(this))
    , m_settings(settings)
{
    setObjectName(QStringLiteral("frmTraining"));
    setUpToolWindow(*this, QStringLiteral("Conversation Training"), QSize(716, 442));
    // The dialog is destroyed after it closes, so each opening builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);

    m_fTraining->setObjectName(QStringLiteral("fTraining"));
    m_fTraining->setGeometry(8, 4, 362, 244);

    // Above the list: the filter box, narrowing the rows as the operator types.
    m_txtFilter->setObjectName(QStringLiteral("txtFilter"));
    m_txtFilter->setGeometry(10, 16, 342, 21);
    m_txtFilter->setPlaceholderText(QStringLiteral("Filter: show the rows containing..."));
    m_txtFilter->setClearButtonEnabled(true);
    connect(m_txtFilter, &QLineEdit::textChanged, m_rows, &TrainingTableFilter::setFilterText);

    m_fEdit->setObjectName(QStringLiteral("fEdit"));
    m_fEdit->setGeometry(8, 252, 362, 152);
    // Every edit row shares these edges: captions start at 10, boxes at 114, and all end at 352.
    constexpr int LabelLeft = 10;
    constexpr int BoxLeft = 114;
    constexpr int Right = 352;
    QLabel *caption = nullptr;
    // The rows are 26 pixels apart (18, 44, 70, 96); each caption is kept in m_labels so that
    // setEditState can enable and disable it with its box.
    m_txtMessage = textBox(m_fEdit, "txtMessage", QStringLiteral("Incoming Message :"), 18,
        LabelLeft, BoxLeft, Right, &caption);
    m_labels.append(caption);
    m_txtResponse1 = textBox(m_fEdit, "txtResponse1", QStringLiteral("Response 1 :"), 44, LabelLeft,
        BoxLeft, Right, &caption);
    m_labels.append(caption);
    m_txtResponse2 = textBox(m_fEdit, "txtResponse2", QStringLiteral("Response 2 :"), 70, LabelLeft,
        BoxLeft, Right, &caption);
    m_labels.append(caption);
    m_txtResponse3 = textBox(m_fEdit, "txtResponse3", QStringLiteral("Response 3 :"), 96, LabelLeft,
        BoxLeft, Right, &caption);
    m_labels.append(caption);
    m_cmdSave = button(
        m_fEdit, "cmdSave", QStringLiteral("Save"), Command::LightRed, QRect(271, 120, 81, 25));

    m_helpLink = new HelpLink(*this, QPoint(8, 411));
    m_cmdClose = button(
        this, "cmdClose", QStringLiteral("Close"), Command::LightBlue, QRect(289, 410, 81, 25));

    // Opening: the list shows the table through the model, in table order; the columns are
    // sized as the design has it and can be widened.
    m_lstTraining->setModel(m_rows);
    // For the design width of 342: 342 * 15 / 2 = 2565 twips, less 50 is 2515, which rounds to 168
    // pixels. Only the first two columns are sized here.
    const int columnWidth = columnWidthFor(m_lstTraining->width());
    m_lstTraining->setColumnWidth(0, columnWidth);
    m_lstTraining->setColumnWidth(1, columnWidth);

    new ListClickFilter(m_lstTraining, [this] { lstTraining_Click(); });
    connect(m_cmdAdd, &Command::Click, this, &frmTraining::cmdAdd_Click);
    connect(m_cmdEdit, &Command::MouseDown, this, &frmTraining::cmdEdit_MouseDown);
    connect(m_cmdSave, &Command::MouseDown, this, &frmTraining::cmdSave_MouseDown);
    connect(m_cmdDelete, &Command::MouseDown, this, &frmTraining::cmdDelete_MouseDown);
    connect(m_cmdClose, &Command::Click, this, &frmTraining::cmdClose_Click);

    // This must come after the buttons are connected and the edit boxes exist, because the panel
    // connects showImpact to the same signals and Qt runs slots in the order they were connected.
    buildCheckPanel()->setGeometry(378, 4, 330, 431);

    // Browsing disables and empties the edit boxes, so the dialog opens with nothing under edit.
    setEditState(EditState::Browsing);
    // Not the list: its focus would mark its first row as if it were selected.
    m_cmdAdd->setFocus(Qt::OtherFocusReason);
    // This runs last because it looks up the check panel by its object name and anchors
    // m_lstImpact, and both exist only once buildCheckPanel has run.
    makeResizable();
}

void frmTraining::makeResizable()
{
    using E = FormStretch::Edge;
    m_stretch = new FormStretch(*this, m_lstTraining);
    m_stretch->anchor(m_fTraining, E::Left | E::Top | E::Right | E::Bottom);
    m_stretch->anchor(m_txtFilter, E::Left | E::Top | E::Right);
    m_stretch->anchor(m_lstTraining, E::Left | E::Top | E::Right | E::Bottom);
    // The buttons under the list follow the list's bottom-right corner.
    for (Command *below : { m_cmdDelete, m_cmdEdit, m_cmdAdd })
        m_stretch->anchor(below, E::Right | E::Bottom);
    m_stretch->anchor(m_fEdit, E::Left | E::Right | E::Bottom);
    for (QLineEdit *box : { m_txtMessage, m_txtResponse1, m_txtResponse2, m_txtResponse3 })
        m_stretch->anchor(box, E::Left | E::Top | E::Right);
    m_stretch->anchor(m_cmdSave, E::Right | E::Top);
    m_stretch->anchor(m_cmdClose, E::Right | E::Bottom);
    // Ask the bot and the change's impact stand beside the form, at the right edge; the list of
    // changed answers takes the extra height.
    if (auto *check = findChild<QWidget *>(QStringLiteral("fCheck"))) {
        m_stretch->anchor(check, E::Right | E::Top | E::Bottom);
        m_stretch->anchor(check->findChild<QWidget *>(QStringLiteral("fImpact")),
            E::Left | E::Top | E::Bottom);
        m_stretch->anchor(m_lstImpact, E::Left | E::Top | E::Bottom);
    }
    for (QWidget *container : { static_cast<QWidget *>(this), static_cast<QWidget *>(m_fTraining),
             static_cast<QWidget *>(m_fEdit) })
        m_stretch->anchorOthers(container);
    // After each resize the columns are fitted again to the list's new width.
    m_stretch->setResized([this] { fitColumns(); });
    m_stretch->restoreSize();
}

int frmTraining::fourColumnsWidth()
{
    // With the design width this is 4 * 168 = 672 pixels.
    return ColumnCount * columnWidthFor(DesignListWidth);
}

void frmTraining::fitColumns()
{
    // Room is left for the vertical scroll bar, shown or not, so that no column goes under it.
    const int room = m_lstTraining->maximumViewportSize().width()
        - m_lstTraining->verticalScrollBar()->sizeHint().width();
    // Narrower than that, the columns keep the design's widths and the list scrolls sideways.
    if (room < fourColumnsWidth()) {
        for (int column = 0; column < ColumnCount; ++column)
            m_lstTraining->setColumnWidth(column, columnWidthFor(DesignListWidth));
        return;
    }
    // For example, a room of 701 gives 175 to each of the first three columns and 701 - 525 = 176
    // to the last, so the columns fill the room exactly.
    const int each = room / ColumnCount;
    for (int column = 0; column < ColumnCount - 1; ++column)
        m_lstTraining->setColumnWidth(column, each);
    m_lstTraining->setColumnWidth(ColumnCount - 1, room - (ColumnCount - 1) * each);
}

int frmTraining::columnWidthFor(int listWidth)
{
    const int twips = listWidth * TwipsPerPixel / 2 - 50;
    // Adding half a pixel's worth of twips before dividing rounds to the nearest pixel: 2515
    // twips, which is 167.7 pixels, gives 168.
    return (twips + TwipsPerPixel / 2) / TwipsPerPixel;
}

void frmTraining::closeEvent(QCloseEvent *event)
{
    // The blank entries go first, so the file written next contains none of them.
    dropEntriesWithoutMessage();
    // Also when the operator chooses to go on without the file: the table keeps every change.
    writeTrainingFile(m_store, this);
    // The close is always accepted; it cannot be refused here.
    event->accept();
}

void frmTraining::dropEntriesWithoutMessage()
{
    QList<int> rows;
    for (const QPersistentModelIndex &entry : std::as_const(m_touchedEntries)) {
        // An entry that was deleted since it was touched has an invalid index and is skipped.
        if (entry.isValid() && isBlank(m_store.entries().at(entry.row()).Message))
            rows.append(entry.row());
    }
    // The rows are all read before any delete, because each delete shifts the rows below it.
    m_touchedEntries.clear();
    // From the last row up, so that each row still names its entry.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    // An entry that was added and then saved is listed twice; after sorting, unique leaves one
    // delete per row.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const int row : std::as_const(rows))
        m_table.deleteEntry(row);
}

void frmTraining::setEditState(EditState state)
{
    // The state is set first, so the showImpact calls that the emptied boxes trigger already see
    // Browsing and preview the selected row.
    m_editState = state;
    const bool editing = state == EditState::Editing;
    for (QLabel *label : std::as_const(m_labels))
        label->setEnabled(editing);
    for (QLineEdit *box : { m_txtMessage, m_txtResponse1, m_txtResponse2, m_txtResponse3 }) {
        box->setEnabled(editing);
        if (!editing)
            setBoxText(box, QString());
    }
    m_cmdSave->setEnabled(editing);
    if (editing) {
        m_txtMessage->setFocus(Qt::OtherFocusReason);
    } else {
        // Leaving an edit forgets its entry. An entry begun with Add stays in the table, and if it
        // has no message it is dropped on close.
        m_editEntry = QPersistentModelIndex();
        m_editAdded = false;
    }
}

int frmTraining::selectedEntry() const
{
    const QModelIndexList selected = m_lstTraining->selectionModel()->selectedRows();
    // Only the first selected row counts, and it is mapped through the filter, so a filtered list
    // still names the right table row.
    return selected.isEmpty() ? -1 : m_rows->tableRow(selected.constFirst());
}

void frmTraining::lstTraining_Click()
{
    // A click on the list abandons any edit without saving it.
    setEditState(EditState::Browsing);
}

void frmTraining::cmdAdd_Click()
{
    setEditState(EditState::Editing);
    // The blank entry enters the table at once and is recorded as touched, so if it never gets a
    // message it is deleted when the dialog closes.
    const int row = m_table.appendEntry();
    m_editEntry = m_table.index(row, 0);
    m_editAdded = true;
    m_touchedEntries.append(m_editEntry);
}

void frmTraining::cmdEdit_MouseDown()
{
    const int row = selectedEntry();
    // This also returns when the selection names a row the table no longer has.
    if (row < 0 || row >= m_store.table().count())
        return;
    setEditState(EditState::Editing);
    m_editEntry = m_table.index(row, 0);
    m_editAdded = false;
    // Filling the boxes fires their textChanged signals, which refresh the impact preview for the
    // loaded texts.
    const auto e = m_store.entries().at(row);
    setBoxText(m_txtMessage, e.Message);
    setBoxText(m_txtResponse1, e.Response1);
    setBoxText(m_txtResponse2, e.Response2);
    setBoxText(m_txtResponse3, e.Response3);
}

void frmTraining::cmdSave_MouseDown()
{
    if (m_editState != EditState::Editing)
        return;
    // An entry deleted since its edit began takes nothing, and no other entry takes its texts.
    if (m_editEntry.isValid()) {
        const int row = m_editEntry.row();
        // An entry begun with Add gets its row here once it is saved.
        if (m_editAdded)
            m_rows->showEntry(m_table.entryId(row));
        // The table's dataChanged signal then clears the cached known messages and refreshes the
        // panel.
        m_table.setEntry(row,
            { m_txtMessage->text(), m_txtResponse1->text(), m_txtResponse2->text(),
                m_txtResponse3->text() });
        // An existing entry saved with an empty message is recorded too, so it is dropped on
        // close.
        m_touchedEntries.append(m_editEntry);
    }
    setEditState(EditState::Browsing);
}

void frmTraining::cmdDelete_MouseDown()
{
    const int row = selectedEntry();
    if (row < 0)
        return;
    // The list, and every other view of the table, loses the row; nothing is selected after.
    m_table.deleteEntry(row);
}

void frmTraining::cmdClose_Click()
{
    // The owner is taken before close, and held in a QPointer so that it reads null, and is not
    // shown, if that window has been destroyed.
    const QPointer<QWidget> owner = parentWidget() ? parentWidget()->window() : nullptr;
    close();
    if (owner)
        owner->show();
}

QWidget *frmTraining::buildCheckPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("fCheck"));

    auto *fAsk = new QGroupBox(QStringLiteral("Ask the bot"), panel);
    fAsk->setObjectName(QStringLiteral("fAsk"));
    fAsk->setGeometry(0, 0, 330, 132);
    m_txtAsk = new QLineEdit(fAsk);
    m_txtAsk->setObjectName(QStringLiteral("txtAsk"));
    m_txtAsk->setGeometry(10, 20, 310, 21);
    m_txtAsk->setPlaceholderText(QStringLiteral("A message, as a user would send it"));
    m_lblAsk = new QLabel(fAsk);
    m_lblAsk->setObjectName(QStringLiteral("lblAsk"));
    m_lblAsk->setGeometry(10, 46, 310, 80);
    // Plain text, so a typed message is shown exactly as typed and never read as markup.
    m_lblAsk->setTextFormat(Qt::PlainText);
    m_lblAsk->setWordWrap(true);
    m_lblAsk->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblAsk->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *fImpact = new QGroupBox(QStringLiteral("What the change does"), panel);
    fImpact->setObjectName(QStringLiteral("fImpact"));
    fImpact->setGeometry(0, 136, 330, 295);
    m_lblImpact = ImpactView::makeLabel(fImpact, QRect(10, 18, 310, 30));
    m_lstImpact = ImpactView::makeList(fImpact, QRect(10, 50, 310, 236), 110, 95);

    connect(m_txtAsk, &QLineEdit::textChanged, this, &frmTraining::askTheBot);
    for (QLineEdit *box : { m_txtMessage, m_txtResponse1, m_txtResponse2, m_txtResponse3 })
        connect(box, &QLineEdit::textChanged, this, &frmTraining::showImpact);
    // After the buttons' own handlers, which were connected first.
    connect(m_cmdAdd, &Command::Click, this, &frmTraining::showImpact);
    connect(m_cmdEdit, &Command::MouseDown, this, &frmTraining::showImpact);
    connect(m_cmdSave, &Command::MouseDown, this, &frmTraining::showImpact);
    connect(m_cmdDelete, &Command::MouseDown, this, &frmTraining::showImpact);
    connect(m_lstTraining->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &frmTraining::showImpact);
    // A change of the table, here or in another view: the answers and the trained messages
    // are those of the table as it stands.
    const auto tableChanged = [this] {
        // The next call to knownMessages gathers them again from the table as it now stands.
        m_known.reset();
        askTheBot();
        showImpact();
    };
    connect(&m_table, &QAbstractItemModel::dataChanged, this, tableChanged);
    connect(&m_table, &QAbstractItemModel::rowsRemoved, this, tableChanged);
    connect(&m_table, &QAbstractItemModel::modelReset, this, tableChanged);

    // The first fill, so the panel shows its prompts before the operator does anything.
    askTheBot();
    showImpact();
    return panel;
}

void frmTraining::askTheBot()
{
    if (m_txtAsk->text().isEmpty()) {
        m_lblAsk->setText(QStringLiteral("Type a message to see what the bot would answer now "
                                         "(nothing is sent)."));
        return;
    }
    const TrainingImpact::Asked asked
        = TrainingImpact::ask(m_store.table(), m_txtAsk->text(), m_settings.DefaultResponse);
    m_lblAsk->setText(TrainingImpact::describe(asked));
}

const KnownMessages &frmTraining::knownMessages()
{
    if (!m_known)
        m_known = KnownMessages::gather(m_store, QDate::currentDate());
    return *m_known;
}

bool frmTraining::pendingChange(TrainingChange *change, QString *caption) const
{
    if (m_editState == EditState::Editing) {
        // The entry under edit was deleted, so there is no change to preview.
        if (!m_editEntry.isValid())
            return false;
        *change = TrainingChange::edited(m_editEntry.row(),
            { m_txtMessage->text(), m_txtResponse1->text(), m_txtResponse2->text(),
                m_txtResponse3->text() });
        *caption = QStringLiteral("If saved");
        return true;
    }
    const int row = selectedEntry();
    // When browsing, the preview is the delete of the selected row, if that row is still in the
    // table.
    if (row < 0 || row >= m_store.table().count())
        return false;
    *change = TrainingChange::deleted(row);
    *caption = QStringLiteral("If the selected entry is deleted");
    return true;
}

void frmTraining::showImpact()
{
    TrainingChange change;
    QString caption;
    // With no edit and no selection, the panel shows a prompt in place of a list.
    if (!pendingChange(&change, &caption)) {
        ImpactView::showPrompt(m_lblImpact, m_lstImpact,
            QStringLiteral("Edit, add or select an entry to see which known messages it answers "
                           "differently."));
        return;
    }
    ImpactView::show(m_lblImpact, m_lstImpact, caption,
        TrainingImpact::of(m_store.table(), change, knownMessages()));
}
