#pragma once

#include "bot/botactivity.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;

// A bar chart of the bot's activity: one bar per hour for the last 24 hours, each bar the kinds
// stacked in their colours, with the hours of the day beneath and a legend above.
class ActivityChart : public QWidget
{
    Q_OBJECT

public:
    explicit ActivityChart(BotActivity *activity, QWidget *parent = nullptr);

    // The colour each kind is drawn in.
    static QColor colour(BotActivity::Kind kind);
    // The value at the top of the scale for the largest hourly sum: 5, 10, 20, 50, 100, ...
    static quint64 scaleTop(quint64 largest);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<BotActivity> m_activity;
};

// The bot's activity at a glance: the chart and the totals since the start, kept up to date
// while it is open. Modeless.
class ActivityWindow : public QWidget
{
    Q_OBJECT

public:
    static const QString Title; // "Activity"

    explicit ActivityWindow(BotActivity *activity, QWidget *parent = nullptr);

    // Shows the counts as they are now; the bot's counts and a passing hour call it.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // At its first showing: centred on the window it belongs to, within that window's screen.
    void placeOverOwner();

    bool m_placed = false;
    QPointer<BotActivity> m_activity;
    ActivityChart *m_chart;
    QLabel *m_totals;
    QTimer *m_hourTimer;
};
