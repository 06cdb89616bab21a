#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTime>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

// What the bot shows of itself: the title, the status line, the Start/Stop and mode captions,
// the four boxes of the status page and the time of day as the window shows it. The window,
// the console and any other view read it through its getters and signals; the bot and its
// parts write it (the parts only the status line, through sink()).
//
// The status line keeps its history: the last HistoryLimit lines written, each with its time
// and whether it reports an error (a fault the operator should see: the chat connection's
// errors, a document that could not be opened, a file that could not be read or written). An
// error stays shown at least ErrorHoldMs before a routine line takes its place; a routine line
// written meanwhile goes to the history and to statusLineChanged at once, and is shown when the
// hold ends (if no later line came). A newer error replaces an error at once.
class StatusBoard : public QObject
{
    Q_OBJECT

public:
    // One status line written.
    using Sink = std::function<void(const QString &)>;

    static const QString ProductTitle; // "Natterly 2.00"
    static const QString StartCaption; // "Start Bot"
    static const QString StopCaption; // "Stop Bot"

    static constexpr int HistoryLimit = 200;
    static constexpr qint64 ErrorHoldMs = 5000;

    // One line of the status line's history.
    struct LogLine
    {
        QDateTime at;
        QString text;
        bool error = false;
    };

    // timeOfDay: the local time of day (null: the clock's).
    explicit StatusBoard(std::function<QTime()> timeOfDay = {}, QObject *parent = nullptr);

    QString title() const { return m_title; }
    // The latest line written, whether shown yet or not.
    QString statusLine() const { return m_statusLine; }
    // The line the status bar shows: the latest, but for an error held against routine lines.
    QString shownLine() const { return m_shownLine; }
    bool shownLineIsError() const { return m_shownIsError; }
    // The lines written, newest first, at most HistoryLimit.
    QList<LogLine> history() const;
    QString startStopCaption() const;
    QString modeButtonCaption() const;
    // The counters of the status page: empty until the first start, then a number.
    QString messageSentText() const;
    QString messageReceivedText() const;
    QString roomChangeText() const { return m_roomChange; }
    QString sentAtText() const { return m_sentAt; }
    // The time of day in the system's time format, without its time zone.
    QString timeText() const;

    // The status line: the text of the latest call alone. A routine line.
    void AddLog(const QString &text);
    // A status line that reports an error: it stands out in the history and is held on the
    // status line.
    void AddError(const QString &text);
    // Clocks for tests: the time stamped on each line (null: the local clock) and the
    // milliseconds the hold is measured in (null: a monotonic clock of the board's own).
    void setClocks(std::function<QDateTime()> now, std::function<qint64()> monotonicMs);
    // Shows the routine line held back, once the error's hold has passed; the hold's timer calls
    // it, and a test with its own clock may.
    void releaseHold();
    // Writes the status line, for the parts.
    Sink sink();

    // The title: "Natterly 2.00 ( state )".
    void showState(const QString &state);
    void showRunning(bool running);
    void showMode(int mode);
    // A start: both counters back to 0.
    void resetCounters();
    // A post's turn, counted whether or not there was anything to post, at the time of day.
    void countPost();
    // A room change, at the time of day.
    void countRoomChange();

Q_SIGNALS:
    void titleChanged(const QString &title);
    // Every line written, as it is written.
    void statusLineChanged(const QString &text);
    // The line the status bar shows changed.
    void shownLineChanged(const QString &text, bool error);
    // A line went into the history.
    void historyChanged();
    void runningChanged(bool running);
    void modeChanged(int mode);
    // One of the four boxes of the status page changed.
    void statusFieldsChanged();

private:
    void addLine(const QString &text, bool error);
    void show(const QString &text, bool error);
    qint64 monotonicNow() const;

    std::function<QTime()> m_timeOfDay;
    std::function<QDateTime()> m_now;
    std::function<qint64()> m_monotonicMs;
    QElapsedTimer m_elapsed;
    QString m_title;
    QString m_statusLine;
    QString m_shownLine;
    bool m_shownIsError = false;
    // The hold of the error shown ends at this monotonic time; the routine line it held back.
    qint64 m_holdEndsMs = 0;
    std::optional<QString> m_heldBack;
    QTimer m_holdTimer;
    // Oldest first.
    std::deque<LogLine> m_history;
    bool m_running = false;
    int m_mode = 1;
    std::optional<qint64> m_messagesSent;
    std::optional<qint64> m_messagesReceived;
    QString m_roomChange;
    QString m_sentAt;
    // timeText's format, and its last text with the time it shows.
    mutable QString m_timeFormat;
    mutable bool m_timeFormatShowsMs = false;
    mutable QTime m_timeTextOf;
    mutable QString m_timeText;
};
