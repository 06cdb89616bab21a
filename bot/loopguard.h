#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <functional>
#include <list>
#include <unordered_map>

// Tells an exchange of private messages that no person holds up, such as two bots answering
// each other, from a conversation, and pauses the first for a while.
//
// A partner is taken for a bot when it answers quickly many times in a row, or when it sends
// the bot's own responses back several times in a row:
// - Quick: its message comes within QuickMs of the bot's reply to its previous one going out.
//   Reading a reply and typing an answer takes a person longer than that, now and then if not
//   always; QuickRun quick answers in a row make a bot. A message that comes before the bot's
//   reply went out (a person typing on) is no answer to the bot: the run starts again.
// - Echo: its message is one of the bot's last RememberedReplies responses to it, compared
//   without case, punctuation or extra blanks, and of two words or more (a person says "ok" or
//   "lol" back often; a sentence, three times in a row, hardly). EchoRun echoes in a row make a
//   bot.
// A partner taken for a bot is not answered for PauseMs; then it is forgotten and starts anew.
//
// Memory is bounded: a partner quiet for ForgetMs is forgotten, and so is the longest quiet one
// past the bound of partners; paused partners are kept apart with a bound of their own, so that
// a stream of new names cannot end a pause early. What is kept of a response is its hash.
// User names in any letter case are one user. Time comes from the clock given.
class LoopGuard
{
public:
    static constexpr qint64 QuickMs = 2000;
    static constexpr int QuickRun = 10;
    static constexpr int EchoRun = 3;
    static constexpr int RememberedReplies = 5;
    static constexpr qint64 PauseMs = 10 * 60 * 1000;
    static constexpr qint64 ForgetMs = 10 * 60 * 1000;
    static constexpr int DefaultBound = 4096;
    static constexpr int DefaultPausedBound = 1024;

    using Clock = std::function<qint64()>;

    enum Verdict {
        Answer, // answer the message
        PauseNow, // the partner was just taken for a bot: say so once, do not answer
        Paused, // the partner's conversation is paused: do not answer
    };

    explicit LoopGuard(Clock clock);

    // A private message the bot would answer, as it is looked up; whether to answer it.
    Verdict received(const QString &user, const QString &text);
    // The bot's reply to the user went out now.
    void replied(const QString &user, const QString &reply);

    bool isPaused(const QString &user) const;
    // Partners kept, paused ones included.
    int size() const { return int(m_partners.size()); }
    // Partners kept that are not paused, and those paused, at most; each at least 1.
    void setBounds(int partners, int paused);

    // The status line that says a conversation was paused.
    static QString pausedText(const QString &user);

private:
    struct Partner
    {
        qint64 lastMs = 0;
        // When the bot's last reply went out, and whether one went out since the partner's
        // last message.
        qint64 repliedMs = 0;
        bool replied = false;
        int quickRun = 0;
        int echoRun = 0;
        // Hashes of the bot's last responses, in a ring; 0 is none.
        std::array<size_t, RememberedReplies> replies {};
        int nextReply = 0;
        qint64 pausedUntilMs = 0;
        bool paused = false;
        std::list<QString>::iterator place;
    };

    Partner &touch(const QString &key, qint64 nowMs);
    void pause(const QString &key, Partner &partner, qint64 nowMs);
    void expire(qint64 nowMs);
    void trim();
    void forget(std::list<QString> &order);
    // The hash of a text as echoes are compared, or 0 when it is not compared (under two
    // words).
    static size_t echoHash(const QString &text);

    Clock m_clock;
    int m_bound = DefaultBound;
    int m_pausedBound = DefaultPausedBound;
    std::unordered_map<QString, Partner> m_partners;
    // The partners not paused, the longest quiet first; the paused ones, the earliest paused
    // first (every pause lasts as long, so also the first to end).
    std::list<QString> m_active;
    std::list<QString> m_paused;
};
