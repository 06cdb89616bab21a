#include "server/chatters.h"

#include "core/ansi.h"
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

QStringList userNames(const QByteArray &list)
{
    QStringList names;
    for (const QByteArray &name : userListNames(list))
        names.append(Ansi::toText(name));
    return names;
}

} // namespace

class Chatter : public QObject, public ChatMember
{
public:
    explicit Chatter(SimulatedChatters *owner)
        : QObject(owner)
        , m_owner(owner)
    {
        m_talk.setSingleShot(true);
        connect(&m_talk, &QTimer::timeout, this, [this] {
            say();
            m_talk.start(m_owner->randomPace());
        });
    }

    void startTalking() { m_talk.start(m_owner->randomPace()); }

protected:
    void deliver(const QByteArray &packet) override
    {
        const auto type = static_cast<quint8>(packet.at(TypeOffset));
        if (type != TypeJoin && type != TypePrivateMessage)
            return;
        const QList<QByteArray> f = SplitFields(packet.mid(HeaderSize));
        if (type == TypeJoin && f.size() > JoinUserListField) {
            const QStringList names = userNames(f[JoinUserListField]);
            // The full list of one's own join names oneself; a newcomer comes alone.
            if (names.contains(name()))
                return;
            for (const QString &newcomer : names) {
                if (!m_owner->isChatter(newcomer))
                    later(newcomer,
                        QStringLiteral("Hi %1, welcome to %2!")
                            .arg(newcomer, Ansi::toText(f[JoinRoomField])));
            }
        } else if (type == TypePrivateMessage && f.size() > 2) {
            const QString sender = Ansi::toText(f[0]);
            if (!m_owner->isChatter(sender))
                later(sender, m_owner->randomPhrase());
        }
    }

private:
    void say()
    {
        const QString room = roomName();
        if (!room.isEmpty() && m_owner->m_server)
            m_owner->m_server->submit(this, TypeMessage,
                Ansi::toBytes(room) + '\x01' + Ansi::toBytes(m_owner->randomPhrase()));
    }

    // Never at once: the server is still handing the packet that prompted this to others.
    void later(const QString &user, const QString &text)
    {
        if (m_pending >= MaxPendingReplies)
            return;
        ++m_pending;
        QTimer::singleShot(m_owner->m_settings.replyDelayMs, this, [this, user, text] {
            --m_pending;
            if (m_owner->m_server)
                m_owner->m_server->submit(
                    this, TypeCommand, "tell " + Ansi::toBytes(user) + ' ' + Ansi::toBytes(text));
        });
    }

    SimulatedChatters *m_owner;
    QTimer m_talk;
    int m_pending = 0;
};

SimulatedChatters::SimulatedChatters(
    YchtServer *server, const ChatterSettings &settings, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_settings(settings)
{
    if (m_settings.phrases.isEmpty())
        m_settings.phrases = defaultPhrases();
    m_settings.paceMs = std::max(1, m_settings.paceMs);
    m_settings.replyDelayMs = std::max(0, m_settings.replyDelayMs);
}

SimulatedChatters::~SimulatedChatters()
{
    for (Chatter *c : std::as_const(m_chatters)) {
        if (m_server)
            m_server->removeLocalMember(c);
    }
    qDeleteAll(m_chatters);
}

int SimulatedChatters::start()
{
    if (!m_server)
        return 0;
    const int bases = int(std::size(BaseNames));
    int candidate = 0;
    while (m_chatters.size() < m_settings.count) {
        QString name = QString::fromLatin1(BaseNames[candidate % bases]);
        if (candidate >= bases)
            name += QString::number(candidate / bases + 1);
        ++candidate;
        // Account holders keep their names.
        if (m_server->settings().accounts.contains(nameKey(name)))
            continue;
        auto *c = new Chatter(this);
        if (!m_server->addLocalMember(c, name)) {
            delete c;
            continue;
        }
        m_chatters.append(c);
        m_server->submit(c, TypeCommand, "join " + Ansi::toBytes(m_settings.room));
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

int SimulatedChatters::randomPace() const
{
    // Spread around the pace, so that the chatters do not speak in step.
    const int pace = m_settings.paceMs;
    return std::max(1, pace / 2 + int(QRandomGenerator::global()->bounded(pace + 1)));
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

bool SimulatedChatters::loadPhrases(const QString &path, QStringList *phrases, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the phrase file %1: %2").arg(path, file.errorString());
        return false;
    }
    QStringList loaded;
    for (QByteArray line : file.readAll().split('\n')) {
        line = line.trimmed();
        if (!line.isEmpty() && !line.contains('\0'))
            loaded.append(Ansi::toText(line.left(MaxRelayedText)));
    }
    if (loaded.isEmpty()) {
        *error = QStringLiteral("the phrase file %1 holds no phrase").arg(path);
        return false;
    }
    *phrases = loaded;
    return true;
}
