#include "bot/replyengine.h"

#include "settings/botsettings.h"
#include "bot/chatlog.h"
#include "bot/chatlogwriter.h"
#include "bot/conversationmodel.h"
#include "bot/loopguard.h"
#include "core/modMyFunctions.h"
#include "bot/chatsends.h"
#include "training/entrytable.h"
#include "training/lookupchain.h"
#include "training/unansweredfile.h"

#include <QLatin1String>
#include <QPointer>
#include <QRandomGenerator>

#include <array>
#include <set>
#include <vector>

using namespace modMyFunctions;

namespace {

constexpr char16_t Escape = 27;

// The formatting tags a room message may carry, strongest first: while the text holds a tag
// of one kind, tags of the kinds after it wait.
const std::array<QLatin1String, 5> TagStarts = {
    QLatin1String("<font"),
    QLatin1String("</"),
    QLatin1String("<b"),
    QLatin1String("<alt"),
    QLatin1String("<fade"),
};

// Each sequence from an escape character through the next "m" (either case).
QString removeEscapeSequences(const QString &text)
{
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype escape = text.indexOf(QChar(Escape), from);
        if (escape < 0)
            break;
        const qsizetype end = text.indexOf(QLatin1Char('m'), escape, Qt::CaseInsensitive);
        if (end < 0)
            break;
        out += QStringView(text).mid(from, escape - from);
        from = end + 1;
    }
    out += QStringView(text).mid(from);
    return out;
}

// Removes tags one at a time: the first occurrence of the strongest kind present, through the
// next ">". A removal can join the text around it into a new tag, so the text is kept as a
// linked list with the tag starts and the ">" positions in ordered sets; each step then costs
// what it removes, and a message made of thousands of tags does not take quadratic time.
class TagStripper
{
public:
    explicit TagStripper(const QString &text)
        : m_text(text)
        , m_size(text.size())
        , m_folded(size_t(m_size))
        , m_next(size_t(m_size + 2))
        , m_prev(size_t(m_size + 2))
    {
        for (qsizetype i = 0; i < m_size; ++i) {
            m_folded[size_t(i)] = text.at(i).toCaseFolded().unicode();
            m_next[size_t(i)] = i + 1 == m_size ? end() : i + 1;
            m_prev[size_t(i)] = i == 0 ? head() : i - 1;
        }
        m_next[size_t(head())] = m_size == 0 ? end() : 0;
        m_prev[size_t(end())] = m_size == 0 ? head() : m_size - 1;
        for (qsizetype i = 0; i < m_size; ++i) {
            if (text.at(i) == QLatin1Char('>'))
                m_closes.insert(i);
            recheck(i);
        }
    }

    QString run()
    {
        for (;;) {
            qsizetype start = -1;
            for (const std::set<qsizetype> &starts : m_starts) {
                if (!starts.empty()) {
                    start = *starts.begin();
                    break;
                }
            }
            if (start < 0)
                break;
            const auto close = m_closes.lower_bound(start);
            if (close == m_closes.end())
                break;
            remove(start, *close);
        }
        QString out;
        out.reserve(m_size);
        for (qsizetype i = m_next[size_t(head())]; i != end(); i = m_next[size_t(i)])
            out += m_text.at(i);
        return out;
    }

private:
    qsizetype head() const { return m_size; }
    qsizetype end() const { return m_size + 1; }

    bool startsTagAt(qsizetype at, QLatin1String tag) const
    {
        for (const char c : tag) {
            if (at == end() || m_folded[size_t(at)] != char16_t(uchar(c)))
                return false;
            at = m_next[size_t(at)];
        }
        return true;
    }

    void recheck(qsizetype at)
    {
        for (size_t k = 0; k < TagStarts.size(); ++k) {
            if (startsTagAt(at, TagStarts[k]))
                m_starts[k].insert(at);
            else
                m_starts[k].erase(at);
        }
    }

    // Removes the characters from..through, both included, in text order.
    void remove(qsizetype from, qsizetype through)
    {
        const qsizetype before = m_prev[size_t(from)];
        const qsizetype after = m_next[size_t(through)];
        for (qsizetype i = from;; i = m_next[size_t(i)]) {
            for (std::set<qsizetype> &starts : m_starts)
                starts.erase(i);
            m_closes.erase(i);
            if (i == through)
                break;
        }
        m_next[size_t(before)] = after;
        m_prev[size_t(after)] = before;
        // Only tags that begin shortly before the joint can have changed.
        qsizetype at = before;
        for (qsizetype back = 1; back < 5 && at != head(); ++back, at = m_prev[size_t(at)])
            recheck(at);
    }

    const QString &m_text;
    qsizetype m_size;
    std::vector<char16_t> m_folded;
    std::vector<qsizetype> m_next;
    std::vector<qsizetype> m_prev;
    std::array<std::set<qsizetype>, TagStarts.size()> m_starts;
    std::set<qsizetype> m_closes;
};

} // namespace

ReplyEngine::ReplyEngine(ChatSends &sends, ChatLog &log, ConversationModel &conversations,
    const BotSettings &settings, BotClock clock, QRandomGenerator &random, Say say,
    EntryTable &lookup, UnansweredFile &unanswered)
    : m_sends(sends)
    , m_log(log)
    , m_conversations(conversations)
    , m_settings(settings)
    , m_clock(std::move(clock))
    , m_random(random)
    , m_say(std::move(say))
    , m_lookup(lookup)
    , m_unanswered(unanswered)
    , m_loopGuard(std::make_shared<LoopGuard>(m_clock.nowMs))
{ }

ReplyEngine::~ReplyEngine() = default;

ReplyEngine::Outcome ReplyEngine::ReceivedPrivateMessage(
    const QString &strUser, const QString &strMsg, bool answering)
{
    const QString text = cleanPrivateMessage(strMsg);
    m_say(QStringLiteral("Received PM from ") + strUser);

    Outcome outcome = NotAnswered;
    // A paused conversation does not use up the sender's allowance.
    LoopGuard::Verdict verdict = LoopGuard::Answer;
    if (answering)
        verdict = m_loopGuard->received(strUser, text);
    if (verdict == LoopGuard::PauseNow)
        m_say(LoopGuard::pausedText(strUser));
    if (verdict != LoopGuard::Answer) {
        outcome = Paused;
    } else if (answering && !m_sends.answerAllowed(strUser)) {
        outcome = OverLimit;
    } else if (answering) {
        // The conversation is recorded before the lookup, whatever it finds.
        const QString timeText = m_clock.timeText();
        const qint64 nowMs = m_clock.nowMs();
        m_conversations.touch(
            m_conversations.FindOrAddConversation(strUser, timeText, nowMs), timeText, nowMs);

        QString reply = ChooseResponse(m_lookup, text, drawResponseNumber(m_random));
        outcome = AnsweredFromTraining;
        if (reply.isEmpty()) {
            reply = m_settings.DefaultResponse;
            m_unanswered.append(asOneLine(text), strUser);
            outcome = AnsweredWithDefault;
        }
        // The exchange is written when the reply goes out; a reply dropped while it waited, or
        // refused by a connection that had closed, leaves the message alone in the chat log,
        // and the queue counts it.
        QPointer<ChatLog> log = &m_log;
        std::weak_ptr<LoopGuard> guard = m_loopGuard;
        m_sends.sendPrivateMessage(strUser, reply, [log, guard, strUser, text, reply](bool sent) {
            if (log)
                ChatLogWriter(*log).privateExchange(strUser, text, reply, sent);
            if (const std::shared_ptr<LoopGuard> g = guard.lock(); g && sent)
                g->replied(strUser, reply);
        });
    }

    m_conversations.ExpireConversations(m_clock.nowMs());
    return outcome;
}

void ReplyEngine::ReceivedMessage(const QString &strUser, const QString &strMsg)
{
    ChatLogWriter(m_log).roomMessage(strUser, StripFormatting(strMsg));
}

int ReplyEngine::drawResponseNumber(QRandomGenerator &random)
{
    const int n = int(random.bounded(4));
    return n == 0 ? 1 : n;
}

QString ReplyEngine::ChooseResponse(EntryTable &lookup, const QString &text, int responseNumber)
{
    return LookupChain::ChooseResponse(lookup, text, responseNumber);
}

QString ReplyEngine::cleanPrivateMessage(const QString &strMsg)
{
    return LookupChain::cleanPrivateMessage(strMsg);
}

QString ReplyEngine::StripFormatting(const QString &text)
{
    const QString plain = removeEscapeSequences(text);
    if (!plain.contains(QLatin1Char('<')) || !plain.contains(QLatin1Char('>')))
        return plain;
    return TagStripper(plain).run();
}

QString ReplyEngine::asOneLine(const QString &text)
{
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}
