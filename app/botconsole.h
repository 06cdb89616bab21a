#pragma once

#include "bot/transcript.h"
#include "core/lineoutput.h"
#include "core/tokenbucket.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTime>
#include <QTimer>

#include <cstdio>
#include <functional>

class BotController;

// What a window would show, as lines on a stream: the title and each title change, each status
// line and each chat log line once its line break has come, every one with the time of day:
// "14:03:05 status: Join Successfull". Titles (the connection's state) are written at once, the
// rest when the event loop is idle; a stream that takes no more costs lines, never a wait.
// The console is for watching, not a record (the transcript is): chat lines are bounded, on
// average ChatLinesPerSecond with bursts of up to ChatLinesBurst, and those past the bound are
// counted and summed up in one "console" line at most once a second. Titles, status lines and the
// console's own lines are never left out. A stream that failed (a full disk) is tried again a
// second later, and then says how many lines it missed.
class BotConsole : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QTime()>;
    // A steady clock in milliseconds, for the bound and the retries; tests give their own.
    using Ticks = LineOutput::Clock;

    static constexpr int ChatLinesPerSecond = 50;
    // About what the console's buffer holds at a chat line's usual length.
    static constexpr int ChatLinesBurst = 5000;
    static constexpr int LeftOutReportMs = 1000;

    // Prints the present title, and the status line unless it is empty, then what follows.
    BotConsole(BotController *bot, std::FILE *out, Clock clock = Clock(), Ticks ticks = Ticks());
    // Says how many chat lines were left out, if any were since the last time.
    ~BotConsole() override;

    static QString formatLine(const QTime &time, const QString &kind, const QString &text);

    // The bot's activity totals as one line; a timer prints it once an hour.
    void printActivity();
    static constexpr int ActivityIntervalMs = 60 * 60 * 1000;

    LineOutput &output() { return m_output; }

private:
    qint64 now() const;
    void print(const char *kind, const QString &text, bool urgent = false);
    void printChat(const QString &line);
    // Says how many chat lines were left out, if any were; when the bound is on, not before a
    // second has passed since the first of them.
    void reportLeftOut(bool due);

    BotController *m_bot;
    Clock m_clock;
    Ticks m_ticks;
    QElapsedTimer m_steady;
    ChatLines m_chatLines;
    LineOutput m_output;
    TokenBucket m_chatBound;
    QTimer *m_leftOutTimer;
    qint64 m_leftOut = 0;
    qint64 m_firstLeftOutMs = 0;
};
