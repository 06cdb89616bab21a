#pragma once

#include <QString>

class BotController;

// Answers private messages from the training table and writes room messages into the chat log.
class ReplyEngine
{
public:
    explicit ReplyEngine(BotController &bot);

    // The handlers of the chat connection's two message events.
    void ReceivedPrivateMessage(const QString &strUser, const QString &strMsg);
    void ReceivedMessage(const QString &strUser, const QString &strMsg);

    // The trained response for the cleaned text through the chain of lookups; empty when none
    // fits. Records the user in the conversation list.
    QString ChooseResponse(const QString &user, const QString &text);

    // A private message as it is looked up: tags, a leading escape sequence, apostrophes,
    // double quotes and question marks removed, blanks trimmed.
    static QString cleanPrivateMessage(const QString &strMsg);
    // Escape sequences and formatting tags of a room message removed.
    static QString StripFormatting(const QString &text);
    // Line breaks as blanks, so that one message is one line of UnAns.dat.
    static QString asOneLine(const QString &text);

private:
    BotController &m_bot;
};
