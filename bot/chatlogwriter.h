#pragma once

#include <QString>

class ChatLog;

// What happened in the chat, written as the chat log shows it: every line format of the log
// (its texts, colours, weights and sizes) is made here and nowhere else. The parts report the
// facts; the window, the console, the transcript and the RTF form read the pieces it writes.
class ChatLogWriter
{
public:
    explicit ChatLogWriter(ChatLog &log)
        : m_log(log)
    { }

    // A private message as it was looked up; then, if it went out, the bot's reply.
    void privateExchange(
        const QString &user, const QString &text, const QString &reply, bool replySent);
    // A room message, its formatting already stripped.
    void roomMessage(const QString &user, const QString &text);
    // The room joined and its topic, as a heading; the next line is written at 10 points.
    void roomJoined(const QString &room, const QString &topic);

private:
    ChatLog &m_log;
};
