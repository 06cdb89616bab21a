/*
 * Writes each chat event into the chat log as a coloured label piece followed by the text in black
 * ending in CRLF, with every name or text from outside passed through ChatLog::oneLine first.
 */
#include "bot/chatlogwriter.h"

#include "bot/chatlog.h"

namespace {

const QString CrLf = QStringLiteral("\r\n");

} // namespace

void ChatLogWriter::privateExchange(
    const QString &user, const QString &text, const QString &reply, bool replySent)
{
    m_log.write(
        QStringLiteral("PM From ") + ChatLog::oneLine(user) + QStringLiteral(" : "), ChatLog::Red);
    m_log.write(ChatLog::oneLine(text) + CrLf, ChatLog::Black);
    // A reply that did not go out leaves only the incoming line.
    if (!replySent)
        return;
    m_log.write(QStringLiteral("Bot Replied : "), ChatLog::Magenta);
    m_log.write(ChatLog::oneLine(reply) + CrLf, ChatLog::Black);
}

void ChatLogWriter::roomMessage(const QString &user, const QString &text)
{
    m_log.write(ChatLog::oneLine(user) + QStringLiteral(" : "), ChatLog::Blue);
    m_log.write(ChatLog::oneLine(text) + CrLf, ChatLog::Black);
}

void ChatLogWriter::roomJoined(const QString &room, const QString &topic)
{
    // The heading's format is set on the log's current format; the setters at the end leave it
    // plain at 10 points for the next write.
    m_log.setColour(ChatLog::Red);
    m_log.setBold(true);
    m_log.setPointSize(12);
    m_log.write(CrLf + ChatLog::oneLine(room) + QStringLiteral(" : "));
    m_log.setItalic(true);
    m_log.setBold(false);
    m_log.write(ChatLog::oneLine(topic) + CrLf + CrLf);
    m_log.setItalic(false);
    m_log.setPointSize(10);
}
