#include "dialogs/frmTraining.h"

#include "controls/command.h"
#include "dialogs/helplink.h"
#include "dialogs/toolwindow.h"
#include "dialogs/trainingfile.h"
#include "dialogs/trainingparts.h"
#include "training/modDatabase.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>

using namespace TrainingParts;

namespace {

constexpr int TwipsPerPixel = 15;
constexpr int EntryRole = Qt::UserRole;

// Every open training dialog, so that a delete in one keeps the rows of the others on their
// entries.
QList<frmTraining *> &openDialogs()
{
    static QList<frmTraining *> dialogs;
    return dialogs;
}

int entryOf(const QTreeWidgetItem *row)
{
    return row->data(0, EntryRole).toInt();
}

} // namespace

frmTraining::frmTraining(QWidget *parent)
    : QDialog(parent)
    , m_fTraining(new QGroupBox(this))
    , m_lstTraining(messageList(m_fTraining, "lstTraining", QRect(10, 16, 342, 160)))
    , m_cmdDelete(button(m_fTraining, "cmdDelete", QStringLiteral("Delete"), QRect(97, 184, 81, 25),
          Command::LightRed))
    , m_cmdEdit(button(m_fTraining, "cmdEdit", QStringLiteral("Edit"), QRect(184, 184, 81, 25),
          Command::LightRed))
    , m_cmdAdd(button(
          m_fTraining, "cmdAdd", QStringLiteral("Add"), QRect(271, 184, 81, 25), Command::LightRed))
    , m_fEdit(new QGroupBox(this))
{
    setObjectName(QStringLiteral("frmTraining"));
    setUpToolWindow(*this, QStringLiteral("Conversation Training"), QSize(378, 416));
    setAttribute(Qt::WA_DeleteOnClose);

    m_fTraining->setObjectName(QStringLiteral("fTraining"));
    m_fTraining->setGeometry(8, 4, 362, 218);

    m_fEdit->setObjectName(QStringLiteral("fEdit"));
    m_fEdit->setGeometry(8, 226, 362, 152);
    constexpr int LabelLeft = 10;
    constexpr int BoxLeft = 114;
    constexpr int Right = 352;
    QLabel *label = nullptr;
    m_txtMessage = textBox(m_fEdit, "txtMessage", QStringLiteral("Incoming Message :"), 18,
        LabelLeft, BoxLeft, Right, &label);
    m_labels.append(label);
    m_txtResponse1 = textBox(m_fEdit, "txtResponse1", QStringLiteral("Response 1 :"), 44, LabelLeft,
        BoxLeft, Right, &label);
    m_labels.append(label);
    m_txtResponse2 = textBox(m_fEdit, "txtResponse2", QStringLiteral("Response 2 :"), 70, LabelLeft,
        BoxLeft, Right, &label);
    m_labels.append(label);
    m_txtResponse3 = textBox(m_fEdit, "txtResponse3", QStringLiteral("Response 3 :"), 96, LabelLeft,
        BoxLeft, Right, &label);
    m_labels.append(label);
    m_cmdSave = button(
        m_fEdit, "cmdSave", QStringLiteral("Save"), QRect(271, 120, 81, 25), Command::LightRed);

    m_helpLink = new HelpLink(*this, QPoint(8, 385));
    m_cmdClose = button(
        this, "cmdClose", QStringLiteral("Close"), QRect(289, 384, 81, 25), Command::LightBlue);

    // Opening: the columns sized, then one row per entry, in table order.
    const int columnWidth = columnWidthFor(m_lstTraining->width());
    m_lstTraining->setColumnWidth(0, columnWidth);
    m_lstTraining->setColumnWidth(1, columnWidth);
    m_lstTraining->clear();
    for (int i = 0; i < modDatabase::EntryCount(); ++i)
        addRow(i);

    // A click anywhere in the list, on a row or beside the rows.
    m_lstTraining->viewport()->installEventFilter(this);
    connect(m_cmdAdd, &Command::Click, this, &frmTraining::cmdAdd_Click);
    connect(m_cmdEdit, &Command::MouseDown, this, &frmTraining::cmdEdit_MouseDown);
    connect(m_cmdSave, &Command::MouseDown, this, &frmTraining::cmdSave_MouseDown);
    connect(m_cmdDelete, &Command::MouseDown, this, &frmTraining::cmdDelete_MouseDown);
    connect(m_cmdClose, &Command::Click, this, &frmTraining::cmdClose_Click);

    setEditState(EditState::Browsing);
    // Not the list: its focus would mark its first row as if it were selected.
    m_cmdAdd->setFocus(Qt::OtherFocusReason);
    openDialogs().append(this);
}

frmTraining::~frmTraining()
{
    openDialogs().removeOne(this);
}

int frmTraining::columnWidthFor(int listWidth)
{
    const int twips = listWidth * TwipsPerPixel / 2 - 50;
    return (twips + TwipsPerPixel / 2) / TwipsPerPixel;
}

void frmTraining::reject()
{
    close();
}

void frmTraining::closeEvent(QCloseEvent *event)
{
    // Also when the operator chooses to go on without the file: the table keeps every change.
    writeTrainingFile(this);
    event->accept();
}

void frmTraining::keyPressEvent(QKeyEvent *event)
{
    // Escape neither closes the dialog nor drops an edit in progress.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool frmTraining::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_lstTraining->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            lstTraining_Click();
    }
    return QDialog::eventFilter(watched, event);
}

void frmTraining::setEditState(EditState state)
{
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
        m_editEntry = -1;
        m_editRow = nullptr;
    }
}

QTreeWidgetItem *frmTraining::addRow(int entryIndex)
{
    const modDatabase::TrainingEntry &entry = modDatabase::TrainingTable().at(entryIndex);
    auto *row = new QTreeWidgetItem(m_lstTraining, { entry.Message, entry.Response1 });
    row->setData(0, EntryRole, entryIndex);
    return row;
}

void frmTraining::entryDeleted(int entryIndex)
{
    for (int r = m_lstTraining->topLevelItemCount() - 1; r >= 0; --r) {
        QTreeWidgetItem *row = m_lstTraining->topLevelItem(r);
        const int entry = entryOf(row);
        if (entry == entryIndex) {
            if (row == m_editRow)
                m_editRow = nullptr;
            delete row;
        } else if (entry > entryIndex) {
            row->setData(0, EntryRole, entry - 1);
        }
    }
    if (m_editEntry == entryIndex) {
        m_editEntry = -1;
        m_editRow = nullptr;
    } else if (m_editEntry > entryIndex) {
        --m_editEntry;
    }
}

void frmTraining::lstTraining_Click()
{
    setEditState(EditState::Browsing);
}

void frmTraining::cmdAdd_Click()
{
    setEditState(EditState::Editing);
    modDatabase::AppendEntry();
    m_editEntry = modDatabase::CurrentIndex();
    m_editRow = nullptr;
}

void frmTraining::cmdEdit_MouseDown()
{
    const QList<QTreeWidgetItem *> selected = m_lstTraining->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem *row = selected.constFirst();
    const int entry = entryOf(row);
    if (entry < 0 || entry >= modDatabase::EntryCount())
        return;
    m_editEntry = entry;
    m_editRow = row;
    setEditState(EditState::Editing);
    const modDatabase::TrainingEntry &e = modDatabase::TrainingTable().at(entry);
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
    if (m_editEntry >= 0 && m_editEntry < modDatabase::EntryCount()) {
        const modDatabase::TrainingEntry entry { m_txtMessage->text(), m_txtResponse1->text(),
            m_txtResponse2->text(), m_txtResponse3->text() };
        modDatabase::setEntry(m_editEntry, entry);
        if (m_editRow) {
            m_editRow->setText(0, entry.Message);
            m_editRow->setText(1, entry.Response1);
        } else {
            addRow(m_editEntry);
        }
    }
    setEditState(EditState::Browsing);
}

void frmTraining::cmdDelete_MouseDown()
{
    const QList<QTreeWidgetItem *> selected = m_lstTraining->selectedItems();
    if (selected.isEmpty())
        return;
    const int entry = entryOf(selected.constFirst());
    if (!modDatabase::DeleteEntry(entry))
        return;
    const QList<frmTraining *> dialogs = openDialogs();
    for (frmTraining *dialog : dialogs)
        dialog->entryDeleted(entry);
}

void frmTraining::cmdClose_Click()
{
    const QPointer<QWidget> owner = parentWidget() ? parentWidget()->window() : nullptr;
    close();
    if (owner)
        owner->show();
}
