#pragma once

#include "bot/outputbuffer.h"
#include "bot/transcript.h"

#include <QObject>
#include <QString>
#include <QTime>
#include <QTimer>

#include <cstdio>
#include <functional>

class BotController;
class QSocketNotifier;

// Lines for a descriptor that may stall (a pipe nobody reads, a terminal held with Ctrl-S) or
// close (a reader that went away), written without ever holding up the caller: lines wait in a
// bounded buffer that goes out when the event loop is idle, at once for an urgent line, and
// whenever the descriptor takes more. Beyond the buffer lines are dropped and counted; once it
// has drained, droppedReport gives one line for them. A reader that went away (EPIPE) ends the
// writing for good. A pipe or terminal is written through a descriptor of its own, opened
// non-blocking, so that the shared one (a shell's terminal) keeps its mode.
class ConsoleOutput : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype DefaultCapacity = 1024 * 1024;

    explicit ConsoleOutput(int fd, qsizetype capacity = DefaultCapacity, QObject *parent = nullptr);
    // A last try that does not wait.
    ~ConsoleOutput() override;

    // One whole line, '\n' included.
    void write(const QByteArray &line, bool urgent = false);
    // Writes what the descriptor takes now.
    void flush();

    qsizetype pendingBytes() const { return m_buffer.size(); }
    qint64 droppedLines() const { return m_droppedTotal; }
    bool isBroken() const { return m_broken; }

Q_SIGNALS:
    // Writing works again after count lines were dropped.
    void linesDropped(qint64 count);

private:
    qsizetype writeSome(const char *data, qsizetype size);

    OutputBuffer m_buffer;
    QTimer m_latest;
    QSocketNotifier *m_notifier = nullptr;
    int m_fd;
    bool m_ownFd = false;
    bool m_broken = false;
    bool m_idleFlush = false;
    qint64 m_dropped = 0;
    qint64 m_droppedTotal = 0;
};

// What a window would show, as lines on a stream: the title and each title change, each status
// line and each chat log line once its line break has come, every one with the time of day:
// "14:03:05 status: Join Successfull". Titles (the connection's state) are written at once, the
// rest when the event loop is idle; a stream that takes no more costs lines, never a wait.
class BotConsole : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QTime()>;

    // Prints the present title, and the status line unless it is empty, then what follows.
    BotConsole(BotController *bot, std::FILE *out, Clock clock = Clock());

    static QString formatLine(const QTime &time, const QString &kind, const QString &text);

    // The bot's activity totals as one line; a timer prints it once an hour.
    void printActivity();
    static constexpr int ActivityIntervalMs = 60 * 60 * 1000;

    ConsoleOutput &output() { return m_output; }

private:
    void print(const char *kind, const QString &text, bool urgent = false);

    BotController *m_bot;
    Clock m_clock;
    ChatLines m_chatLines;
    ConsoleOutput m_output;
};
