#pragma once

#include "bot/transcript.h"
#include "core/lineoutput.h"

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

    LineOutput &output() { return m_output; }

private:
    void print(const char *kind, const QString &text, bool urgent = false);

    BotController *m_bot;
    Clock m_clock;
    ChatLines m_chatLines;
    LineOutput m_output;
};
