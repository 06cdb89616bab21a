#include "dialogs/frmUnAns.h"

#include "controls/command.h"
#include "core/textfunctions.h"
#include "dialogs/formstretch.h"
#include "dialogs/helplink.h"
#include "dialogs/trainingfile.h"
#include "training/trainingstore.h"
#include "training/trainingtablemodel.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>

using namespace FormParts;

namespace {

// The list's columns as laid out: about half its width each.
constexpr int ColumnWidth = 166;
constexpr int ColumnCount = 2;

} // namespace

frmUnAns::frmUnAns(TrainingStore &store, QWidget *parent)
    : ToolDialog(parent)
    , m_store(store)
    , m_table(store.model())
    , m_fUnAns(new QGroupBox(this))
    , m_rows(new QStandardItemModel(0, 2, this))
    , m_lstUnAns(new MessageList(m_fUnAns, "lstUnAns", QRect(10, 16, 340, 116)))
    , m_fEdit(new QGroupBox(this))
    , m_fSuggestions(new QGroupBox(QStringLiteral("Suggested answers"), this))
{
    setObjectName(QStringLiteral("frmUnAns"));
    setUpToolWindow(*this, QStringLiteral(" Unanswered Messages"), QSize(376, 424));
    setAttribute(Qt::WA_DeleteOnClose);

    m_fUnAns->setObjectName(QStringLiteral("fUnAns"));
    m_fUnAns->setGeometry(8, 4, 360, 140);
    m_rows->setHorizontalHeaderLabels({ QStringLiteral("Message"), QStringLiteral("Response1") });
    m_lstUnAns->setModel(m_rows);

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
        m_fEdit, "cmdSave", QStringLiteral("&Save"), Command::LightRed, QRect(269, 74, 81, 25));

    // Below the response box: what the training suggests for the selected message.
    m_fSuggestions->setObjectName(QStringLiteral("fSuggestions"));
    m_fSuggestions->setGeometry(8, 260, 360, 130);
    m_lblSuggestions = label(m_fSuggestions, QString(), QRect(10, 16, 340, 16));
    m_lblSuggestions->setObjectName(QStringLiteral("lblSuggestions"));
    for (int i = 0; i < SuggestionCount; ++i) {
        auto *suggestion = new QPushButton(m_fSuggestions);
        suggestion->setObjectName(QStringLiteral("cmdSuggestion%1").arg(i + 1));
        suggestion->setGeometry(10, 34 + i * 31, 340, 29);
        suggestion->setFlat(true);
        suggestion->setStyleSheet(QStringLiteral("text-align: left; padding-left: 4px;"));
        suggestion->hide();
        connect(suggestion, &QPushButton::clicked, this, [this, i] {
            if (i < m_shown.size())
                setBoxText(m_txtResponse1, m_shown.at(i).response);
        });
        m_suggestionButtons.append(suggestion);
    }

    m_helpLink = new HelpLink(*this, QPoint(8, 397));
    m_cmdClose = button(
        this, "cmdClose", QStringLiteral("&Train"), Command::LightBlue, QRect(287, 396, 81, 25));

    // Opening: one row per line of UnAns.dat, in file order, up to the file's bound; the file
    // stays as it is.
    m_listedLines = m_store.unanswered().readLines(MaxListedLines);
    m_rows->setRowCount(int(m_listedLines.size()));
    for (int r = 0; r < m_listedLines.size(); ++r) {
        auto *message = new QStandardItem(m_listedLines.at(r));
        message->setEditable(false);
        auto *response = new QStandardItem;
        response->setEditable(false);
        m_rows->setItem(r, 0, message);
        m_rows->setItem(r, 1, response);
    }
    m_lstUnAns->setColumnWidth(0, ColumnWidth);
    m_lstUnAns->setColumnWidth(1, ColumnWidth);
    // Built once: the suggestions for a row are then a quick query.
    m_index.build(m_store.entries());
    showSuggestions();

    new ListClickFilter(m_lstUnAns, [this] { lstUnAns_Click(); });
    connect(m_lstUnAns->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &frmUnAns::showSuggestions);
    // Both act on a press of any mouse button; their access keys raise only Click, which
    // nothing takes.
    connect(m_cmdSave, &Command::MouseDown, this, &frmUnAns::cmdSave_MouseDown);
    connect(m_cmdClose, &Command::MouseDown, this, &frmUnAns::cmdClose_MouseDown);
    // Not the list: its focus would mark its first row as if it were selected.
    m_txtMessage->setFocus(Qt::OtherFocusReason);
    makeResizable();
}

void frmUnAns::makeResizable()
{
    using E = FormStretch::Edge;
    m_stretch = new FormStretch(*this, m_lstUnAns);
    m_stretch->anchor(m_fUnAns, E::Left | E::Top | E::Right | E::Bottom);
    m_stretch->anchor(m_lstUnAns, E::Left | E::Top | E::Right | E::Bottom);
    m_stretch->anchor(m_fEdit, E::Left | E::Right | E::Bottom);
    for (QLineEdit *box : { m_txtMessage, m_txtResponse1 })
        m_stretch->anchor(box, E::Left | E::Top | E::Right);
    m_stretch->anchor(m_cmdSave, E::Right | E::Top);
    m_stretch->anchor(m_fSuggestions, E::Left | E::Right | E::Bottom);
    m_stretch->anchor(m_lblSuggestions, E::Left | E::Top | E::Right);
    for (QPushButton *suggestion : std::as_const(m_suggestionButtons))
        m_stretch->anchor(suggestion, E::Left | E::Top | E::Right);
    m_stretch->anchor(m_cmdClose, E::Right | E::Bottom);
    for (QWidget *container : { static_cast<QWidget *>(this), static_cast<QWidget *>(m_fUnAns),
             static_cast<QWidget *>(m_fEdit), static_cast<QWidget *>(m_fSuggestions) })
        m_stretch->anchorOthers(container);
    m_stretch->setResized([this] {
        fitColumns();
        // The suggestions are cut to the new width.
        showSuggestions();
    });
    m_stretch->restoreSize();
}

void frmUnAns::fitColumns()
{
    // Room is left for the vertical scroll bar, shown or not, so that no column goes under it.
    const int room = m_lstUnAns->maximumViewportSize().width()
        - m_lstUnAns->verticalScrollBar()->sizeHint().width();
    const int each = qMax(ColumnWidth, room / ColumnCount);
    for (int column = 0; column < ColumnCount; ++column)
        m_lstUnAns->setColumnWidth(column, each);
}

void frmUnAns::setLookup(std::function<QString(const QString &)> lookup)
{
    m_lookup = std::move(lookup);
    showSuggestions();
}

void frmUnAns::closeEvent(QCloseEvent *event)
{
    writeTrainingFile(m_store, this);
    event->accept();
}

QString frmUnAns::rowText(int row, int column) const
{
    const QStandardItem *item = m_rows->item(row, column);
    return item ? item->text() : QString();
}

int frmUnAns::selectedRow() const
{
    const QModelIndexList selected = m_lstUnAns->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.constFirst().row();
}

void frmUnAns::showSuggestions()
{
    m_shown.clear();
    const int row = selectedRow();
    QString status;
    if (row < 0) {
        status = QStringLiteral("Select a message to see suggested answers.");
    } else {
        const QString message = rowText(row, 0);
        const QString answer = m_lookup ? m_lookup(message) : QString();
        if (!answer.isEmpty()) {
            status = QStringLiteral("The training answers this by now: ") + answer;
        } else {
            m_shown = m_index.suggest(message, SuggestionCount);
            if (m_shown.isEmpty())
                status = QStringLiteral("No trained message is like this one.");
            else
                status = QStringLiteral("Click one to use it as the response:");
        }
    }
    m_lblSuggestions->setText(m_lblSuggestions->fontMetrics().elidedText(
        status, Qt::ElideRight, m_lblSuggestions->width()));
    m_lblSuggestions->setToolTip(plainToolTip(status));

    for (int i = 0; i < m_suggestionButtons.size(); ++i) {
        QPushButton *button = m_suggestionButtons.at(i);
        if (i >= m_shown.size()) {
            button->hide();
            continue;
        }
        const SuggestionIndex::Suggestion &s = m_shown.at(i);
        const QFontMetrics metrics = button->fontMetrics();
        const int width = button->width() - 12;
        const QString from = QStringLiteral("%1%  from: %2")
                                 .arg(qRound(s.similarity * 100))
                                 .arg(metrics.elidedText(s.message, Qt::ElideRight, width - 80));
        // Plain texts: a button shows no markup.
        button->setText(
            metrics.elidedText(s.response, Qt::ElideRight, width) + QLatin1Char('\n') + from);
        button->setToolTip(plainToolTip(s.response + QStringLiteral("\n\nTrained message: ")
            + s.message + QStringLiteral("\nSimilarity: %1%").arg(qRound(s.similarity * 100))));
        button->show();
    }
}

void frmUnAns::lstUnAns_Click()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    setBoxText(m_txtMessage, rowText(row, 0));
    setBoxText(m_txtResponse1, rowText(row, 1));
}

void frmUnAns::cmdSave_MouseDown()
{
    const int row = selectedRow();
    if (row >= 0) {
        m_rows->item(row, 0)->setText(m_txtMessage->text());
        m_rows->item(row, 1)->setText(m_txtResponse1->text());
        showSuggestions();
    }
    setBoxText(m_txtMessage, QString());
    setBoxText(m_txtResponse1, QString());
}

void frmUnAns::cmdClose_MouseDown()
{
    for (int r = 0; r < m_rows->rowCount(); ++r) {
        const QString response = rowText(r, 1);
        if (isBlank(response))
            continue;
        m_table.appendEntry({ rowText(r, 0), response, QString(), QString() });
    }

    // Only the listed lines go: messages recorded while the dialog was open, and lines behind
    // the listed bound, stay in the file. When the file no longer begins with the listed lines
    // (another Train took them), nothing is removed.
    const QStringList lines = m_store.unanswered().readLines(int(m_listedLines.size()));
    if (lines == m_listedLines)
        m_store.unanswered().removeFirst(int(m_listedLines.size()));

    close();
}
