#pragma once

#include <QPointer>
#include <QWidget>

class QTreeWidget;
class StatusBoard;

// The status line's history: the board's last lines, newest first, each with its time; the
// errors stand out (bold, in red, marked "Error"). Kept up to date while it is open. Modeless;
// it deletes itself when it closes. Every text is an item's plain text.
class StatusHistoryWindow : public QWidget
{
    Q_OBJECT

public:
    static const QString Title; // "Status History"

    explicit StatusHistoryWindow(StatusBoard *board, QWidget *parent = nullptr);

    // The time as a row shows it.
    static QString timeText(const QDateTime &at);

private:
    void refill();

    QPointer<StatusBoard> m_board;
    QTreeWidget *m_list;
};
