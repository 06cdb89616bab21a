#pragma once

#include "bot/botenvironment.h"

#include <QString>

#include <functional>
#include <memory>

class ChatLog;
class ConversationModel;
class EntryTable;
class LoopGuard;
class UnansweredFile;
class QRandomGenerator;
class ChatSends;
struct BotSettings;

// Answers private messages from the training table. Whether the bot answers at all is the
// caller's decision, given with each message; what the handler does is told through its result,
// its status line through say, and what happened in the chat (an exchange once its reply went
// out or did not, a room message) to the chat log's one writer, ChatLogWriter. A conversation
// that looks like one with another bot is paused (LoopGuard, on the engine's clock).
class ReplyEngine
{
public:
    // What became of one private message.
    enum Outcome {
        NotAnswered,          // the bot does not answer now
        AnsweredFromTraining, // a trained response was sent
        AnsweredWithDefault,  // the default response was sent; the text went to UnAns.dat
        OverLimit,            // the sender passed the per-user limit: no answer, no record
        Paused,               // the conversation is paused, as one with another bot: no
                              // answer, no record
    };

    // say shows a status line.
    using Say = std::function<void(const QString &)>;

    // The settings are read as they stand at each message; lookup is the training table the
    // answers come from, unanswered takes the messages it has no answer for. All of these must
    // outlive the engine.
    ReplyEngine(ChatSends &sends, ChatLog &log, ConversationModel &conversations,
        const BotSettings &settings, BotClock clock, QRandomGenerator &random, Say say,
        EntryTable &lookup, UnansweredFile &unanswered);
    ~ReplyEngine();

    // What tells the conversations with other bots; tests set its bounds.
    LoopGuard &loopGuard() { return *m_loopGuard; }

    // The handlers of the chat connection's two message events. answering: the bot answers
    // private messages now.
    Outcome ReceivedPrivateMessage(const QString &strUser, const QString &strMsg, bool answering);
    void ReceivedMessage(const QString &strUser, const QString &strMsg);

    // The trained response for the cleaned text through the chain of lookups over the training
    // table, the first lookup asking for response number responseNumber (1 to 3); empty when
    // none fits. Reads the table and nothing else.
    static QString ChooseResponse(EntryTable &lookup, const QString &text, int responseNumber);
    // The response number the chain asks for first: 1 with probability one half, 2 and 3 with
    // one quarter each.
    static int drawResponseNumber(QRandomGenerator &random);

    // A private message as it is looked up: tags, a leading escape sequence, apostrophes,
    // double quotes and question marks removed, blanks trimmed.
    static QString cleanPrivateMessage(const QString &strMsg);
    // Escape sequences and formatting tags of a room message removed.
    static QString StripFormatting(const QString &text);
    // Line breaks as blanks, so that one message is one line of UnAns.dat.
    static QString asOneLine(const QString &text);

private:
    ChatSends &m_sends;
    ChatLog &m_log;
    ConversationModel &m_conversations;
    const BotSettings &m_settings;
    BotClock m_clock;
    QRandomGenerator &m_random;
    Say m_say;
    EntryTable &m_lookup;
    UnansweredFile &m_unanswered;
    // Shared with the replies waiting in the send queue, which may outlive the engine.
    std::shared_ptr<LoopGuard> m_loopGuard;
};
