/*
 * Runs simulated chatters as local members of a ChatWorld. SimulatedChatters::start creates a
 * Chatter per free name, registers it with addLocalMember, submits a join command and starts its
 * timers. Each Chatter talks and asks on single-shot timers that re-arm themselves with a random
 * delay. In deliver it reacts to join and private-message packets by scheduling delayed private
 * replies. Per-user Conversation records, keyed by nameKey and timed by the owner's clock, cap the
 * private messages one chatter sends per exchange. Chatter reads the owner's clamped settings,
 * world and clock through friend access.
 */
#include "server/chatters.h"

#include "core/ansi.h"
#include "server/chatworld.h"
#include "server/serverwire.h"
#include "server/ychtserver.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTimer>

using namespace ServerWire;
using namespace Ycht;

namespace {

// A private message storm must not pile up replies without end.
constexpr int MaxPendingReplies = 32;
// Beyond this many conversations in mind, a chatter forgets those that have lapsed.
constexpr qsizetype MaxConversations = 256;

const char *const BaseNames[] = {
    "amy_lee",
    "ben_t",
    "carla88",
    "dev_raj",
    "ella_b",
    "finn_o",
    "gita_s",
    "hugo_m",
    "ines_p",
    "jon_w",
    "kira_z",
    "leo_v",
    "maya_r",
    "nico_d",
    "olga_k",
    "pete_h",
};

// Turns the wire user list into text names through Ansi::toText, keeping the list's order.
QStringList userNames(const QByteArray &list)
{
    QStringList names;
    for (const QByteArray &name : userListNames(list))
        names.append(Ansi::toText(name));
    return names;
}

} // namespace

// One simulated member; the owner is its QObject parent, so the owner's lifetime bounds it.
class Chatter : public QObject, public ChatWorld::Member
{
public:
    explicit Chatter(SimulatedChatters *owner)
        : QObject(owner)
        , m_owner(owner)
    {
        m_talk.setSingleShot(true);
        // Each timeout re-arms the single-shot timer with a fresh random delay, so the interval
        // differs every time instead of repeating at a fixed period.
        connect(&m_talk, &QTimer::timeout, this, [this] {
            say();
            m_talk.start(SimulatedChatters::randomDelay(m_owner->m_settings.paceMs));
        });
        m_ask.setSingleShot(true);
        connect(&m_ask, &QTimer::timeout, this, [this] {
            ask();
            m_ask.start(SimulatedChatters::randomDelay(m_owner->m_settings.pmPaceMs));
        });
    }

    void startTalking()
    {
        m_talk.start(SimulatedChatters::randomDelay(m_owner->m_settings.paceMs));
        // With pmPaceMs 0 the ask timer is never started, so no questions are asked at all.
        if (m_owner->m_settings.pmPaceMs > 0)
            m_ask.start(SimulatedChatters::randomDelay(m_owner->m_settings.pmPaceMs));
    }

protected:
    void deliver(const QByteArray &packet) override
    {
        // Only join and private-message packets matter; every other type is dropped before any
        // field is split.
        const auto type = static_cast<quint8>(packet.at(TypeOffset));
        if (type != TypeJoin && type != TypePrivateMessage)
            return;
        const QList<QByteArray> f = SplitFields(packet.mid(HeaderSize));
        // The size check guards the index: a join packet with too few fields, such as a room-full
        // reply, is skipped.
        if (type == TypeJoin && f.size() > JoinUserListField) {
            const QStringList names = userNames(f[JoinUserListField]);
            // The full list of one's own join names oneself; a newcomer comes alone.
            if (names.contains(name()))
                return;
            // Every listed name that is not a chatter gets a delayed greeting; chatters never
            // greet each other.
            for (const QString &newcomer : names) {
                if (!m_owner->isChatter(newcomer))
                    later(newcomer,
                        QStringLiteral("Hi %1, welcome to %2!")
                            .arg(newcomer, Ansi::toText(f[JoinRoomField])));
            }
        } else if (type == TypePrivateMessage && f.size() > 2) {
            // Field 0 is the sender, as ChatWorld::tell builds the packet.
            const QString sender = Ansi::toText(f[0]);
            if (!m_owner->isChatter(sender)) {
                // Records the answer and refreshes since before later counts the reply against the
                // same conversation.
                heardFrom(sender);
                later(sender, m_owner->randomPhrase());
            }
        }
    }

private:
    // One conversation with one user: the private messages sent to the user in its current
    // exchange, when the user last sent one (or when it began, while the user has sent none),
    // and whether the user has answered the last one sent.
    struct Conversation
    {
        // Private messages in the current exchange; ask resets it to 0 once it reaches maxReplies.
        int sent = 0;
        // Milliseconds on the owner's clock.
        qint64 since = 0;
        bool answered = false;
    };

    void say()
    {
        const QString room = roomName();
        // Says nothing while in no room or once the world is gone, since m_world is a QPointer.
        if (!room.isEmpty() && m_owner->m_world)
            m_owner->m_world->submit(this, TypeMessage,
                Ansi::toBytes(room) + '\x01' + Ansi::toBytes(m_owner->randomPhrase()));
    }

    // A question to a member of the room who may still be sent something, or whose last
    // exchange is over; then it opens a new exchange.
    void ask()
    {
        const QString room = roomName();
        if (room.isEmpty() || !m_owner->m_world)
            return;
        QStringList candidates;
        for (const QString &member : m_owner->m_world->roomMembers(room)) {
            // Other chatters are never asked; a user qualifies while under the cap or once an
            // answered exchange is over.
            if (!m_owner->isChatter(member) && (mayTell(member) || exchangeOver(member)))
                candidates.append(member);
        }
        if (candidates.isEmpty())
            return;
        const QString user
            = candidates.at(QRandomGenerator::global()->bounded(int(candidates.size())));
        Conversation &c = conversation(user);
        // An exchange that is over restarts its count, so this question is the first of a new
        // exchange.
        if (c.sent >= m_owner->m_settings.maxReplies)
            c.sent = 0;
        c.sent++;
        c.answered = false;
        tell(user, m_owner->randomQuestion());
    }

    // The conversation with the user as it stands now: a new one once the last has lapsed.
    Conversation &conversation(const QString &user)
    {
        const qint64 now = m_owner->now();
        const QString key = nameKey(user);
        auto it = m_conversations.find(key);
        // A missing or lapsed record is replaced by a fresh one: sent 0, since now, answered
        // false.
        if (it == m_conversations.end() || lapsed(*it, now)) {
            // Cleanup runs only at the limit and removes only lapsed records, so the map still
            // grows when none has lapsed.
            if (m_conversations.size() >= MaxConversations)
                forgetLapsed(now);
            it = m_conversations.insert(key, Conversation { 0, now });
        }
        return *it;
    }

    bool lapsed(const Conversation &c, qint64 now) const
    {
        // With a gap of G ms, a record whose since is t lapses at exactly t + G.
        return now - c.since >= ChatterSettings::ConversationGapMs;
    }

    void forgetLapsed(qint64 now)
    {
        // erase returns the following iterator, so the loop advances only when nothing was erased.
        for (auto it = m_conversations.begin(); it != m_conversations.end();)
            it = lapsed(*it, now) ? m_conversations.erase(it) : std::next(it);
    }

    void heardFrom(const QString &user)
    {
        Conversation &c = conversation(user);
        // conversation has already replaced a lapsed record; moving since to now keeps a user who
        // keeps answering from lapsing.
        c.since = m_owner->now();
        c.answered = true;
    }

    // The exchange used up its private messages and the user answered the last of them: a
    // member who answers everything (a bot) is asked again at the question pace, so that the
    // talk goes on for as long as the server runs, while each exchange stays bounded. A member
    // who does not answer hears no more until the conversation lapses.
    bool exchangeOver(const QString &user) const
    {
        const auto it = m_conversations.constFind(nameKey(user));
        // With maxReplies 0 an exchange is never over, and mayTell is false too, so no private
        // message is sent at all.
        return it != m_conversations.cend() && !lapsed(*it, m_owner->now())
            && m_owner->m_settings.maxReplies > 0 && it->sent >= m_owner->m_settings.maxReplies
            && it->answered;
    }

    // Whether one more private message to the user fits the conversation.
    bool mayTell(const QString &user) const
    {
        const auto it = m_conversations.constFind(nameKey(user));
        // A missing or lapsed record counts as nothing sent; for example, with maxReplies 3 and
        // sent 3 the answer is false.
        const int sent = it == m_conversations.cend() || lapsed(*it, m_owner->now()) ? 0 : it->sent;
        return sent < m_owner->m_settings.maxReplies;
    }

    void tell(const QString &user, const QString &text)
    {
        if (m_owner->m_world)
            m_owner->m_world->submit(
                this, TypeCommand, "tell " + Ansi::toBytes(user) + ' ' + Ansi::toBytes(text));
    }

    // Never at once: the server is still handing the packet that prompted this to others.
    void later(const QString &user, const QString &text)
    {
        // Both caps are checked first, so a dropped reply neither counts toward sent nor takes a
        // pending slot.
        if (m_pending >= MaxPendingReplies || !mayTell(user))
            return;
        Conversation &c = conversation(user);
        // The count rises when the reply is scheduled, not when it is sent, so a burst from one
        // user cannot schedule more than maxReplies replies.
        c.sent++;
        c.answered = false;
        ++m_pending;
        // With this as the context object, Qt drops the call if the chatter is destroyed before
        // the delay ends.
        QTimer::singleShot(m_owner->m_settings.replyDelayMs, this, [this, user, text] {
            --m_pending;
            tell(user, text);
        });
    }

    SimulatedChatters *m_owner;
    QTimer m_talk;
    QTimer m_ask;
    // Replies scheduled but not yet sent, capped at MaxPendingReplies.
    int m_pending = 0;
    QHash<QString, Conversation> m_conversations;
};

SimulatedChatters::SimulatedChatters(
    ChatWorld *world, const ChatterSettings &settings, QObject *parent)
    : QObject(parent)
    , m_world(world)
    , m_settings(settings)
{
    // randomPhrase needs at least one phrase, so an empty list falls back to the defaults.
    if (m_settings.phrases.isEmpty())
        m_settings.phrases = defaultPhrases();
    // Negative settings are clamped: paceMs to at least 1, the other three to at least 0.
    m_settings.paceMs = std::max(1, m_settings.paceMs);
    m_settings.replyDelayMs = std::max(0, m_settings.replyDelayMs);
    m_settings.maxReplies = std::max(0, m_settings.maxReplies);
    m_settings.pmPaceMs = std::max(0, m_settings.pmPaceMs);
    m_started.start();
    // The default clock counts milliseconds since construction; setClock replaces it.
    m_clock = [this] { return m_started.elapsed(); };
}

SimulatedChatters::SimulatedChatters(
    YchtServer *server, const ChatterSettings &settings, QObject *parent)
    : SimulatedChatters(server ? &server->world() : nullptr, settings, parent)
{ }

void SimulatedChatters::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

SimulatedChatters::~SimulatedChatters()
{
    // Each chatter is removed from the world first, so the world drops it from its room and member
    // map before it is deleted; a destroyed world is skipped through the QPointer.
    for (Chatter *c : std::as_const(m_chatters)) {
        if (m_world)
            m_world->removeMember(c);
    }
    qDeleteAll(m_chatters);
}

int SimulatedChatters::start()
{
    if (!m_world)
        return 0;
    const int bases = int(std::size(BaseNames));
    int candidate = 0;
    // A name the world refuses (invalid, taken or reserved) is skipped, and the next candidate is
    // tried until count chatters are online.
    while (m_chatters.size() < m_settings.count) {
        QString name = QString::fromLatin1(BaseNames[candidate % bases]);
        // Past the base list a suffix is added: with 16 base names, candidate 16 gives "amy_lee2"
        // and candidate 33 gives "ben_t3".
        if (candidate >= bases)
            name += QString::number(candidate / bases + 1);
        ++candidate;
        auto *c = new Chatter(this);
        if (!m_world->addLocalMember(c, name)) {
            delete c;
            continue;
        }
        m_chatters.append(c);
        // Joining goes through the same command path a client's join uses.
        m_world->submit(c, TypeCommand, "join " + Ansi::toBytes(m_settings.room));
        c->startTalking();
    }
    return int(m_chatters.size());
}

QStringList SimulatedChatters::names() const
{
    QStringList list;
    for (const Chatter *c : m_chatters)
        list.append(c->name());
    return list;
}

bool SimulatedChatters::isChatter(const QString &user) const
{
    const QString key = nameKey(user);
    for (const Chatter *c : m_chatters) {
        // Names are compared by nameKey, so matching follows the world's key rules.
        if (nameKey(c->name()) == key)
            return true;
    }
    return false;
}

QString SimulatedChatters::randomPhrase() const
{
    const QStringList &p = m_settings.phrases;
    return p.at(QRandomGenerator::global()->bounded(int(p.size())));
}

QString SimulatedChatters::randomQuestion() const
{
    // Built once, on first use.
    static const QStringList questions = defaultQuestions();
    return questions.at(QRandomGenerator::global()->bounded(int(questions.size())));
}

int SimulatedChatters::randomDelay(int meanMs)
{
    // Mean 1000 gives 500 plus 0 to 1000, that is 500 to 1500 ms; mean 0 gives 0, which is raised
    // to 1.
    return std::max(1, meanMs / 2 + int(QRandomGenerator::global()->bounded(meanMs + 1)));
}

QStringList SimulatedChatters::defaultPhrases()
{
    return {
        QStringLiteral("hi all"),
        QStringLiteral("anyone here from Mumbai?"),
        QStringLiteral("lol"),
        QStringLiteral("what's everyone up to tonight?"),
        QStringLiteral("brb, making tea"),
        QStringLiteral("back"),
        QStringLiteral("this room is quiet today"),
        QStringLiteral("did anyone watch the match yesterday?"),
        QStringLiteral("good morning from here :)"),
        QStringLiteral("any music suggestions?"),
        QStringLiteral("haha true"),
        QStringLiteral("ok, time for lunch"),
    };
}

QStringList SimulatedChatters::defaultQuestions()
{
    return {
        QStringLiteral("hi"),
        QStringLiteral("hello there"),
        QStringLiteral("how are you?"),
        QStringLiteral("where are you from?"),
        QStringLiteral("what is your name?"),
        QStringLiteral("what do you do?"),
        QStringLiteral("do you like music?"),
        QStringLiteral("are you a bot?"),
        QStringLiteral("what is the weather like today?"),
        QStringLiteral("bye"),
    };
}

bool SimulatedChatters::loadPhrases(const QString &path, QStringList *phrases, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the phrase file %1: %2").arg(path, file.errorString());
        return false;
    }
    QStringList loaded;
    for (QByteArray line : file.readAll().split('\n')) {
        // Trimming also removes a '\r' left by Windows line ends.
        line = line.trimmed();
        // Lines holding a NUL are skipped, as the world rejects relayed text with one; the rest
        // are cut to MaxRelayedText bytes before conversion.
        if (!line.isEmpty() && !line.contains('\0'))
            loaded.append(Ansi::toText(line.left(MaxRelayedText)));
    }
    // On failure *phrases is left unchanged.
    if (loaded.isEmpty()) {
        *error = QStringLiteral("the phrase file %1 holds no phrase").arg(path);
        return false;
    }
    *phrases = loaded;
    return true;
}
