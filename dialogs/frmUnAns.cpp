#include "dialogs/frmUnAns.h"

#include "controls/command.h"
#include "dialogs/helplink.h"
#include "dialogs/toolwindow.h"
#include "dialogs/trainingfile.h"
#include "dialogs/trainingparts.h"
#include "training/modDatabase.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>

using namespace TrainingParts;

namespace {

// The list's columns as laid out: about half its width each.
constexpr int ColumnWidth = 166;

bool isBlank(const QString &text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char(' '))
            return false;
    }
    return true;
}

} // namespace

frmUnAns::frmUnAns(QWidget *parent)
    : QDialog(parent)
    , m_fUnAns(new QGroupBox(this))
    , m_lstUnAns(messageList(m_fUnAns, "lstUnAns", QRect(10, 16, 340, 116)))
    , m_fEdit(new QGroupBox(this))
{
    setObjectName(QStringLiteral("frmUnAns"));
    setUpToolWindow(*this, QStringLiteral(" Unanswered Messages"), QSize(376, 300));
    setAttribute(Qt::WA_DeleteOnClose);

    m_fUnAns->setObjectName(QStringLiteral("fUnAns"));
    m_fUnAns->setGeometry(8, 4, 360, 140);
    m_lstUnAns->setColumnWidth(0, ColumnWidth);
    m_lstUnAns->setColumnWidth(1, ColumnWidth);

    m_fEdit->setObjectName(QStringLiteral("fEdit"));
    m_fEdit->setGeometry(8, 148, 360, 108);
    constexpr int LabelLeft = 10;
    constexpr int BoxLeft = 104;
    constexpr int Right = 350;
    m_txtMessage = textBox(
        m_fEdit, "txtMessage", QStringLiteral("UnAns. Message :"), 18, LabelLeft, BoxLeft, Right);
    m_txtResponse1 = textBox(
        m_fEdit, "txtResponse1", QStringLiteral("Response 1 :"), 44, LabelLeft, BoxLeft, Right);
    m_cmdSave = button(
        m_fEdit, "cmdSave", QStringLiteral("&Save"), QRect(269, 74, 81, 25), Command::LightRed);

    m_helpLink = new HelpLink(*this, QPoint(8, 269));
    m_cmdClose = button(
        this, "cmdClose", QStringLiteral("&Train"), QRect(287, 268, 81, 25), Command::LightBlue);

    // Opening: one row per line of UnAns.dat, in file order; the file stays as it is.
    m_listedLines = modDatabase::ReadUnanswered();
    for (const QString &line : std::as_const(m_listedLines))
        new QTreeWidgetItem(m_lstUnAns, { line, QString() });

    m_lstUnAns->viewport()->installEventFilter(this);
    // Both act on a press of any mouse button; their access keys raise only Click, which
    // nothing takes.
    connect(m_cmdSave, &Command::MouseDown, this, &frmUnAns::cmdSave_MouseDown);
    connect(m_cmdClose, &Command::MouseDown, this, &frmUnAns::cmdClose_MouseDown);
    // Not the list: its focus would mark its first row as if it were selected.
    m_txtMessage->setFocus(Qt::OtherFocusReason);
}

void frmUnAns::reject()
{
    close();
}

void frmUnAns::closeEvent(QCloseEvent *event)
{
    writeTrainingFile(this);
    event->accept();
}

void frmUnAns::keyPressEvent(QKeyEvent *event)
{
    // Escape does not close the dialog: the responses typed so far would be lost.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool frmUnAns::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_lstUnAns->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            lstUnAns_Click();
    }
    return QDialog::eventFilter(watched, event);
}

void frmUnAns::lstUnAns_Click()
{
    const QList<QTreeWidgetItem *> selected = m_lstUnAns->selectedItems();
    if (selected.isEmpty())
        return;
    setBoxText(m_txtMessage, selected.constFirst()->text(0));
    setBoxText(m_txtResponse1, selected.constFirst()->text(1));
}

void frmUnAns::cmdSave_MouseDown()
{
    const QList<QTreeWidgetItem *> selected = m_lstUnAns->selectedItems();
    if (!selected.isEmpty()) {
        selected.constFirst()->setText(0, m_txtMessage->text());
        selected.constFirst()->setText(1, m_txtResponse1->text());
    }
    setBoxText(m_txtMessage, QString());
    setBoxText(m_txtResponse1, QString());
}

void frmUnAns::cmdClose_MouseDown()
{
    for (int r = 0; r < m_lstUnAns->topLevelItemCount(); ++r) {
        const QTreeWidgetItem *row = m_lstUnAns->topLevelItem(r);
        const QString response = row->text(1);
        if (isBlank(response))
            continue;
        modDatabase::AppendEntry();
        modDatabase::setEntry(
            modDatabase::CurrentIndex(), { row->text(0), response, QString(), QString() });
    }

    // Only the listed lines go: messages recorded while the dialog was open stay in the file.
    // When the file no longer begins with them (another Train took them), nothing is removed.
    const QStringList lines = modDatabase::ReadUnanswered();
    if (lines.mid(0, m_listedLines.size()) == m_listedLines)
        modDatabase::DeleteUnanswered(int(m_listedLines.size()));

    close();
}
