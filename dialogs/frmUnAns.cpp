#include "dialogs/frmUnAns.h"

#include "controls/command.h"
#include "core/product.h"
#include "core/textfunctions.h"
#include "dialogs/formstretch.h"
#include "dialogs/helplink.h"
#include "dialogs/impactview.h"
#include "dialogs/trainingfile.h"
#include "training/entrytable.h"
#include "training/trainingimpact.h"
#include "training/trainingstore.h"
#include "training/trainingtablemodel.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeWidget>

using namespace FormParts;

namespace {

// The list's columns as laid out: the four fit its width, the count narrow.
constexpr int TextColumnWidth = 98;
constexpr int CountColumnWidth = 42;
// Entries that the lookups of every row may scan behind the table's index.
constexpr int ScannedEntries = 2000;
// How often the answers look whether the index is ready.
constexpr int IndexWaitMs = 50;
// The share of the impact list's width that its message and its "before" columns take.
constexpr double ImpactMessageShare = 0.34;
constexpr double ImpactBeforeShare = 0.31;

QStandardItem *readOnlyItem(const QString &text = QString())
{
    auto *item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}

} // namespace

frmUnAns::frmUnAns(TrainingStore &store, QWidget *parent)
    : ToolDialog(parent)
    , m_store(store)
    , m_table(store.model())
    , m_fUnAns(new QGroupBox(this))
    , m_rows(new QStandardItemModel(0, ColumnCount, this))
    , m_lstUnAns(new MessageList(m_fUnAns, "lstUnAns", QRect(10, 16, 340, 116)))
    , m_fEdit(new QGroupBox(this))
    , m_fSuggestions(new QGroupBox(QStringLiteral("Suggested answers"), this))
    , m_fImpact(new QGroupBox(QStringLiteral("What the change does"), this))
    , m_tableChanged(new QTimer(this))
    , m_indexWait(new QTimer(this))
{
    m_indexWait->setSingleShot(true);
    m_indexWait->setInterval(IndexWaitMs);
    setObjectName(QStringLiteral("frmUnAns"));
    setUpToolWindow(*this, QStringLiteral(" Unanswered Messages"), QSize(376, 578));
    setAttribute(Qt::WA_DeleteOnClose);

    m_fUnAns->setObjectName(QStringLiteral("fUnAns"));
    m_fUnAns->setGeometry(8, 4, 360, 140);
    m_rows->setHorizontalHeaderLabels({ QStringLiteral("Message"), QStringLiteral("Response1"),
        QStringLiteral("Count"), QStringLiteral("Answer now") });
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

    // Below the suggestions: the known messages that the selected row's training would answer
    // differently.
    m_fImpact->setObjectName(QStringLiteral("fImpact"));
    m_fImpact->setGeometry(8, 394, 360, 150);
    m_lblImpact = ImpactView::makeLabel(m_fImpact, QRect(10, 16, 340, 30));
    m_lstImpact = ImpactView::makeList(m_fImpact, QRect(10, 48, 340, 94),
        qRound(340 * ImpactMessageShare), qRound(340 * ImpactBeforeShare));

    m_helpLink = new HelpLink(*this, QPoint(8, 551));
    m_cmdRemoveAnswered = button(this, "cmdRemoveAnswered", QStringLiteral("Remove Answered"),
        Command::LightRed, QRect(160, 550, 121, 25));
    m_cmdClose = button(
        this, "cmdClose", QStringLiteral("&Train"), Command::LightBlue, QRect(287, 550, 81, 25));

    // Opening: one row per text among the lines of UnAns.dat, up to the file's bound, in the
    // order of their first lines, with the number of lines; the file stays as it is.
    m_listedLines = m_store.unanswered().readLines(MaxListedLines);
    QHash<QString, int> rowOfText;
    QList<QList<QStandardItem *>> rows;
    for (const QString &line : std::as_const(m_listedLines)) {
        const auto known = rowOfText.constFind(line);
        if (known != rowOfText.cend()) {
            QStandardItem *count = rows.at(*known).at(CountColumn);
            count->setData(count->data(Qt::DisplayRole).toInt() + 1, Qt::DisplayRole);
            continue;
        }
        rowOfText.insert(line, int(rows.size()));
        QStandardItem *message = readOnlyItem(line);
        message->setData(line, ListedTextRole);
        QStandardItem *count = readOnlyItem();
        count->setData(1, Qt::DisplayRole);
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        rows.append({ message, readOnlyItem(), count, readOnlyItem() });
    }
    for (const QList<QStandardItem *> &row : std::as_const(rows))
        m_rows->appendRow(row);
    m_lstUnAns->setColumnWidth(MessageColumn, TextColumnWidth);
    m_lstUnAns->setColumnWidth(ResponseColumn, TextColumnWidth);
    m_lstUnAns->setColumnWidth(CountColumn, CountColumnWidth);
    m_lstUnAns->setColumnWidth(AnswerColumn, TextColumnWidth);
    // Built now and again after each change of the table: the suggestions for a row are then a
    // quick query.
    m_index.build(m_store.entries());
    showSuggestions();
    showImpact();

    // Changes of the table (a Save in the training dialog, an entry added or deleted) are taken
    // in together once the event that made them is over.
    m_tableChanged->setSingleShot(true);
    m_tableChanged->setInterval(0);
    connect(m_tableChanged, &QTimer::timeout, this, &frmUnAns::followTable);
    connect(m_indexWait, &QTimer::timeout, this, [this] {
        showAnswers();
        showSuggestions();
    });
    const auto changed = [this] {
        if (!m_trained)
            m_tableChanged->start();
    };
    connect(&m_table, &QAbstractItemModel::dataChanged, this, changed);
    connect(&m_table, &QAbstractItemModel::rowsInserted, this, changed);
    connect(&m_table, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(&m_table, &QAbstractItemModel::rowsMoved, this, changed);
    connect(&m_table, &QAbstractItemModel::modelReset, this, changed);
    connect(&m_table, &QAbstractItemModel::layoutChanged, this, changed);

    new ListClickFilter(m_lstUnAns, [this] { lstUnAns_Click(); });
    connect(m_lstUnAns->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &frmUnAns::showSuggestions);
    connect(m_lstUnAns->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &frmUnAns::showImpact);
    for (QLineEdit *box : { m_txtMessage, m_txtResponse1 })
        connect(box, &QLineEdit::textChanged, this, &frmUnAns::showImpact);
    // Both act on a press of any mouse button; their access keys raise only Click, which
    // nothing takes.
    connect(m_cmdSave, &Command::MouseDown, this, &frmUnAns::cmdSave_MouseDown);
    connect(m_cmdRemoveAnswered, &Command::MouseDown, this, &frmUnAns::cmdRemoveAnswered_MouseDown);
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
    m_stretch->anchor(m_fImpact, E::Left | E::Right | E::Bottom);
    m_stretch->anchor(m_lblImpact, E::Left | E::Top | E::Right);
    m_stretch->anchor(m_lstImpact, E::Left | E::Top | E::Right);
    m_stretch->anchor(m_cmdRemoveAnswered, E::Right | E::Bottom);
    m_stretch->anchor(m_cmdClose, E::Right | E::Bottom);
    for (QWidget *container : { static_cast<QWidget *>(this), static_cast<QWidget *>(m_fUnAns),
             static_cast<QWidget *>(m_fEdit), static_cast<QWidget *>(m_fSuggestions),
             static_cast<QWidget *>(m_fImpact) })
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
    // The count keeps its width; the three texts share the rest.
    const int each = qMax(TextColumnWidth, (room - CountColumnWidth) / 3);
    for (const int column : { int(MessageColumn), int(ResponseColumn), int(AnswerColumn) })
        m_lstUnAns->setColumnWidth(column, each);
    m_lstUnAns->setColumnWidth(CountColumn, CountColumnWidth);

    const int impactWidth = m_lstImpact->width();
    m_lstImpact->setColumnWidth(0, qRound(impactWidth * ImpactMessageShare));
    m_lstImpact->setColumnWidth(1, qRound(impactWidth * ImpactBeforeShare));
}

void frmUnAns::setLookup(std::function<QString(const QString &)> lookup)
{
    m_lookup = std::move(lookup);
    showAnswers();
    showSuggestions();
}

void frmUnAns::closeEvent(QCloseEvent *event)
{
    if (!m_trained) {
        // A response typed into the box for the selected row, not yet saved into it, counts.
        const int row = selectedRow();
        const bool typed = row >= 0 && !isBlank(m_txtResponse1->text())
            && m_txtResponse1->text() != rowText(row, ResponseColumn);
        const int answered = answeredRowCount() + (typed && isBlank(rowText(row, ResponseColumn)));
        if (answered > 0) {
            QMessageBox box(QMessageBox::Question, QString::fromLatin1(Product::ApplicationTitle),
                QStringLiteral(
                    "%1 of the listed messages %2 a response that is not trained yet.\n\n"
                    "Save trains the responses and takes the listed messages out of "
                    "UnAns.dat, Discard closes without training, Cancel goes back to "
                    "the list.")
                    .arg(answered)
                    .arg(answered == 1 ? QStringLiteral("has") : QStringLiteral("have")),
                QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
            box.setTextFormat(Qt::PlainText);
            box.setDefaultButton(QMessageBox::Save);
            box.setEscapeButton(QMessageBox::Cancel);
            switch (box.exec()) {
            case QMessageBox::Save:
                if (typed)
                    cmdSave_MouseDown();
                train();
                break;
            case QMessageBox::Discard:
                break;
            default:
                event->ignore();
                return;
            }
        }
    }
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
        const QString message = rowText(row, MessageColumn);
        const QString answer = rowText(row, AnswerColumn);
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

void frmUnAns::followTable()
{
    m_index.build(m_store.entries());
    m_known.reset();
    showAnswers();
    showSuggestions();
    showImpact();
}

const KnownMessages &frmUnAns::knownMessages()
{
    if (!m_known)
        m_known = KnownMessages::gather(m_store, QDate::currentDate());
    return *m_known;
}

void frmUnAns::showImpact()
{
    const int row = selectedRow();
    if (row < 0) {
        ImpactView::showPrompt(m_lblImpact, m_lstImpact,
            QStringLiteral("Select a message and give it a response to see which known messages "
                           "its training answers differently."));
        return;
    }
    // The response typed into the box, which Save would put into the row, or else the one
    // saved into it.
    modDatabase::TrainingEntry entry;
    if (!isBlank(m_txtResponse1->text())) {
        entry.Message
            = isBlank(m_txtMessage->text()) ? rowText(row, MessageColumn) : m_txtMessage->text();
        entry.Response1 = m_txtResponse1->text();
    } else {
        entry.Message = rowText(row, MessageColumn);
        entry.Response1 = rowText(row, ResponseColumn);
    }
    if (isBlank(entry.Response1)) {
        ImpactView::showPrompt(m_lblImpact, m_lstImpact,
            QStringLiteral("Give the selected message a response to see which known messages "
                           "its training answers differently."));
        return;
    }
    // The message the entry is made for is meant to get its answer: only the others count.
    QList<ImpactItem> items
        = TrainingImpact::of(m_store.table(), TrainingChange::added(entry), knownMessages());
    items.removeIf([&entry](const ImpactItem &item) { return item.message == entry.Message; });
    ImpactView::show(m_lblImpact, m_lstImpact, QStringLiteral("If trained"), items);
}

void frmUnAns::showAnswers()
{
    const int rows = m_rows->rowCount();
    // Many lookups at once: with the table's index rather than by scanning the table. While the
    // index of a large table is being built anew (after an edit), the answers wait for it.
    EntryTable &table = m_store.table();
    if (m_lookup && rows > 0 && table.count() - table.indexedEntryCount() > ScannedEntries) {
        table.rebuildIndex();
        m_indexWait->start();
        return;
    }
    m_indexWait->stop();
    for (int r = 0; r < rows; ++r) {
        const QString answer = m_lookup ? m_lookup(rowText(r, MessageColumn)) : QString();
        m_rows->item(r, AnswerColumn)->setText(answer);
    }
}

int frmUnAns::answeredRowCount() const
{
    int answered = 0;
    for (int r = 0; r < m_rows->rowCount(); ++r)
        answered += !isBlank(rowText(r, ResponseColumn));
    return answered;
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
        const QString message = m_txtMessage->text();
        m_rows->item(row, MessageColumn)->setText(message);
        m_rows->item(row, ResponseColumn)->setText(m_txtResponse1->text());
        m_rows->item(row, AnswerColumn)->setText(m_lookup ? m_lookup(message) : QString());
        showSuggestions();
    }
    setBoxText(m_txtMessage, QString());
    setBoxText(m_txtResponse1, QString());
    showImpact();
}

void frmUnAns::cmdRemoveAnswered_MouseDown()
{
    // Rows with a response of the operator's stay: that response is trained at Train. The lines
    // of the rows removed go out of UnAns.dat at Train with every other listed line.
    for (int r = m_rows->rowCount() - 1; r >= 0; --r) {
        if (!rowText(r, AnswerColumn).isEmpty() && isBlank(rowText(r, ResponseColumn)))
            m_rows->removeRow(r);
    }
    showSuggestions();
    showImpact();
}

void frmUnAns::cmdClose_MouseDown()
{
    if (!m_trained)
        train();
    close();
}

void frmUnAns::train()
{
    m_trained = true;
    m_tableChanged->stop();
    m_indexWait->stop();
    // One entry per answered row, however many lines of UnAns.dat the row stands for.
    for (int r = 0; r < m_rows->rowCount(); ++r) {
        const QString response = rowText(r, ResponseColumn);
        if (isBlank(response))
            continue;
        m_table.appendEntry({ rowText(r, MessageColumn), response, QString(), QString() });
    }

    // Every listed line goes, so every line of a trained text among them, however many rows
    // were removed or left without a response. Only the listed lines go: messages recorded
    // while the dialog was open, and lines behind the listed bound, stay in the file. When the
    // file no longer begins with the listed lines (another Train took them), nothing is removed.
    const QStringList lines = m_store.unanswered().readLines(int(m_listedLines.size()));
    if (lines == m_listedLines)
        m_store.unanswered().removeFirst(int(m_listedLines.size()));
}
