/*
 * Shows the status board's history in a modeless window that deletes itself when closed, as a
 * three-column list of time, an "Error" mark and the line. The constructor builds the list, fills
 * it once and sizes the first two columns to that content. After that it rebuilds the whole list
 * whenever the board reports that its history changed. Error rows are drawn bold and red in every
 * column. Without a board the list stays empty.
 */
#include "window/statushistory.h"

#include "bot/statusboard.h"
#include "dialogs/formparts.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

const QString StatusHistoryWindow::Title = QStringLiteral("Status History");

namespace {

// The order matches the header labels set in the constructor.
enum Column { TimeColumn, KindColumn, LineColumn };

const QColor ErrorColour(0xB0, 0x00, 0x00);

} // namespace

StatusHistoryWindow::StatusHistoryWindow(StatusBoard *board, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_board(board)
    , m_list(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("statusHistoryWindow"));
    setWindowTitle(Title);
    setAttribute(Qt::WA_DeleteOnClose);

    m_list->setObjectName(QStringLiteral("lstStatusHistory"));
    m_list->setColumnCount(3);
    m_list->setHeaderLabels(
        { QStringLiteral("Time"), QStringLiteral("Kind"), QStringLiteral("Status Line") });
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->header()->setStretchLastSection(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    resize(640, 360);

    refill();
    // The columns are sized only after the first fill, so later refills keep these widths.
    m_list->resizeColumnToContents(TimeColumn);
    m_list->resizeColumnToContents(KindColumn);
    // m_board is a QPointer: once the board is gone, refill finds it null and leaves the list
    // empty.
    if (m_board)
        connect(m_board, &StatusBoard::historyChanged, this, &StatusHistoryWindow::refill);
}

QString StatusHistoryWindow::timeText(const QDateTime &at)
{
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void StatusHistoryWindow::refill()
{
    m_list->clear();
    if (!m_board)
        return;
    // Rows are built from scratch each time and added in one call, not one at a time.
    QList<QTreeWidgetItem *> items;
    for (const StatusBoard::LogLine &line : m_board->history()) {
        auto *item = new QTreeWidgetItem;
        item->setText(TimeColumn, timeText(line.at));
        item->setText(KindColumn, line.error ? QStringLiteral("Error") : QString());
        item->setText(LineColumn, line.text);
        // The whole line under the pointer, as text, never as markup.
        item->setToolTip(LineColumn, FormParts::plainToolTip(line.text));
        if (line.error) {
            QFont bold = m_list->font();
            bold.setBold(true);
            for (int column = 0; column < m_list->columnCount(); ++column) {
                item->setForeground(column, ErrorColour);
                item->setFont(column, bold);
            }
        }
        items.append(item);
    }
    m_list->addTopLevelItems(items);
}
