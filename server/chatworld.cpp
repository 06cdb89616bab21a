/*
 * Holds the rooms and members of the chat, both clients and local members such as simulated
 * chatters, and routes packets between them. Members are keyed by nameKey in m_members. submit
 * acts only for the member registered under its key: room text goes to handleRoomText, and
 * commands go to handleCommand, which dispatches join, tell, invite and goto. A room is created on
 * its first join and deleted when its last member leaves; each member's m_room points at its room.
 * Login lines pass one shared throttle, joins and leaves a throttle per member, and left-out lines
 * are summed up in a summary.
 */
#include "server/chatworld.h"

#include "core/ansi.h"
#include "server/serverwire.h"

#include <optional>

using namespace ServerWire;
using namespace Ycht;

namespace {

// Lines about logins and disconnections of members inside the server.
constexpr int UserLogLines = 50;
constexpr int UserLogWindowMs = 1000;

const QString UserSummary
    = QStringLiteral("log: %1 lines about logins and disconnections left out");
// %1 is the count, %2 the member.
const QString RoomSummary = QStringLiteral("log: %1 joins and leaves of %2 left out");

// A relayed text: cut to what a client may send; a NUL byte makes it malformed.
std::optional<QByteArray> relayedText(const QByteArray &text)
{
    // A NUL rejects the whole text instead of cutting it at the NUL.
    if (text.contains('\0'))
        return std::nullopt;
    // Longer text is cut to MaxRelayedText bytes; empty text passes.
    return text.left(MaxRelayedText);
}

} // namespace

// A room's name as spelled at its first join, its nameKey, its topic and its members in join
// order.
struct ChatRoom
{
    QString name;
    QString key;
    QString topic;
    QList<ChatWorld::Member *> members;
};

QString ChatWorld::Member::roomName() const
{
    // A member in no room gets a null QString, which callers test with isEmpty.
    return m_room ? m_room->name : QString();
}

ChatWorld::ChatWorld(const Rules &rules, Clock clock, Log log, QObject *parent)
    : QObject(parent)
    , m_rules(rules)
    , m_clock(std::move(clock))
    , m_log(std::move(log))
    , m_userLog(UserLogLines, UserLogWindowMs)
{
    // Topic names are keyed by nameKey, so join finds them by the same key as the room.
    for (auto it = rules.topics.cbegin(); it != rules.topics.cend(); ++it)
        m_topics.insert(nameKey(it.key()), it.value());
}

ChatWorld::~ChatWorld()
{
    // Members may outlive the world, so their room pointers are cleared before the rooms are
    // deleted and roomName then returns empty.
    for (Member *m : std::as_const(m_members))
        m->m_room = nullptr;
    qDeleteAll(m_rooms);
}

// --- Members ---------------------------------------------------------------------------------

bool ChatWorld::addLocalMember(Member *member, const QString &name)
{
    const QString key = nameKey(name);
    // An invalid, taken or reserved name is refused, and the member is left untouched.
    if (!isValidUserName(Ansi::toBytes(name)) || m_members.contains(key)
        || (m_rules.reserved && m_rules.reserved(key)))
        return false;
    member->m_name = name;
    member->m_key = key;
    member->m_local = true;
    m_members.insert(key, member);
    logUser(QStringLiteral("login of %1 (simulated)").arg(name));
    return true;
}

// Nothing is checked here; QHash::insert replaces any member already under the same key.
void ChatWorld::addClient(Member *member, const QString &name)
{
    member->m_name = name;
    member->m_key = nameKey(name);
    member->m_local = false;
    m_members.insert(member->m_key, member);
}

void ChatWorld::removeMember(Member *member)
{
    // A member no longer registered under its key is ignored, so removing it twice does nothing.
    if (m_members.value(member->m_key) != member)
        return;
    if (member->m_local)
        logUser(QStringLiteral("disconnection of %1 (simulated)").arg(member->m_name));
    // Leaving first sends the leave packet to the others; the member's room throttle is then
    // flushed, as it goes away with the member.
    leaveRoom(member);
    m_members.remove(member->m_key);
    logLeftOut(member->m_roomLog, RoomSummary, member->m_name);
}

ChatWorld::Member *ChatWorld::member(const QString &name) const
{
    return m_members.value(nameKey(name));
}

bool ChatWorld::isLocalMember(const QString &user) const
{
    const Member *m = member(user);
    return m && m->m_local;
}

QString ChatWorld::roomOf(const QString &user) const
{
    const Member *m = member(user);
    return m ? m->roomName() : QString();
}

QStringList ChatWorld::roomMembers(const QString &room) const
{
    QStringList names;
    if (const ChatRoom *r = m_rooms.value(nameKey(room))) {
        for (const Member *m : r->members)
            names.append(m->m_name);
    }
    return names;
}

// --- The log ---------------------------------------------------------------------------------

void ChatWorld::logLeftOut(LogThrottle &throttle, const QString &summary, const QString &name)
{
    const int leftOut = throttle.takeLeftOut();
    // Nothing is logged when no line was left out.
    if (leftOut == 0)
        return;
    // One pass over the text, so that nothing in a name is read as a place for an argument.
    m_log(name.isNull() ? summary.arg(leftOut) : summary.arg(QString::number(leftOut), name));
}

void ChatWorld::logUser(const QString &line)
{
    // A refused line is dropped; a passing one is preceded by the count of lines dropped before
    // it.
    if (!m_userLog.pass(m_clock()))
        return;
    logLeftOut(m_userLog, UserSummary, QString());
    m_log(line);
}

void ChatWorld::logRoom(Member *m, const QString &line)
{
    if (!m->m_roomLog.pass(m_clock()))
        return;
    logLeftOut(m->m_roomLog, RoomSummary, m->m_name);
    m_log(line);
}

bool ChatWorld::logDueSummaries()
{
    const qint64 now = m_clock();
    for (Member *m : std::as_const(m_members)) {
        if (m->m_roomLog.summaryDue(now))
            logLeftOut(m->m_roomLog, RoomSummary, m->m_name);
    }
    if (m_userLog.summaryDue(now))
        logLeftOut(m_userLog, UserSummary, QString());
    // True while user-log lines are left out and not yet summed up.
    return m_userLog.leftOut() > 0;
}

// --- Packets and commands --------------------------------------------------------------------

void ChatWorld::submit(Member *member, quint8 type, const QByteArray &payload)
{
    // The same registration check as removeMember, so a removed member submits nothing.
    if (m_members.value(member->m_key) != member)
        return;
    switch (type) {
    case TypeMessage:
    case TypeEmote:
        handleRoomText(member, type, payload);
        break;
    case TypeCommand:
        handleCommand(member, payload);
        break;
    default:
        // Pings, a second login and unknown types ask for nothing.
        break;
    }
}

void ChatWorld::handleRoomText(Member *m, quint8 type, const QByteArray &payload)
{
    // The payload is room, '\x01', then text; without the separator, or while the sender is in no
    // room, it is dropped.
    const qsizetype separator = payload.indexOf('\x01');
    if (separator < 0 || !m->m_room)
        return;
    // Only into the room the sender is in.
    if (nameKey(Ansi::toText(payload.left(separator))) != m->m_room->key)
        return;
    const std::optional<QByteArray> text = relayedText(payload.mid(separator + 1));
    if (!text)
        return;
    const QByteArray packet = buildPacket(type,
        QList<QByteArray> { Ansi::toBytes(m->m_room->name), Ansi::toBytes(m->m_name), *text });
    // Iterating over a copy keeps the loop valid even if a deliver changes the room's members; the
    // sender is included and sees its own text.
    const QList<Member *> members = m->m_room->members;
    for (Member *to : members)
        to->deliver(packet);
}

void ChatWorld::handleCommand(Member *m, const QByteArray &payload)
{
    // A command without a blank, such as "join" alone, is ignored, as are unknown verbs.
    const qsizetype blank = payload.indexOf(' ');
    if (blank < 0)
        return;
    // Verbs match whatever their case.
    const QByteArray verb = payload.left(blank).toLower();
    const QByteArray args = payload.mid(blank + 1);
    if (verb == "join") {
        if (isValidRoomName(args))
            join(m, Ansi::toText(args));
    } else if (verb == "tell") {
        tell(m, args);
    } else if (verb == "invite") {
        invite(m, args);
    } else if (verb == "goto") {
        gotoUser(m, args);
    }
}

void ChatWorld::join(Member *m, const QString &roomName)
{
    const QString key = nameKey(roomName);
    ChatRoom *room = m_rooms.value(key);
    // Capacity only stops a move into another existing room; joining one's own room again is never
    // refused, and a new room always has space.
    if (room && room != m->m_room && room->members.size() >= m_rules.roomCapacity) {
        m->deliver(buildPacket(TypeJoin, QStringList { RoomFullText }));
        return;
    }
    if (!room || room != m->m_room) {
        // If leaving empties and deletes the old room, that room is never the target, because the
        // target differs from it.
        leaveRoom(m);
        if (!room) {
            // The room keeps the spelling of the name that created it and takes its topic from the
            // rules.
            room = new ChatRoom { roomName, key, m_topics.value(key), {} };
            m_rooms.insert(key, room);
        }
        room->members.append(m);
        m->m_room = room;
        logRoom(m, QStringLiteral("%1 joined %2").arg(m->m_name, room->name));
        const QByteArray entered = buildPacket(TypeJoin,
            QList<QByteArray> { Ansi::toBytes(room->name), {}, {}, {}, userEntry(m->m_name) });
        const QList<Member *> members = room->members;
        for (Member *other : members) {
            if (other != m)
                other->deliver(entered);
        }
    }
    // A join of the room one is in already just lists it again.
    QStringList names;
    // The joiner gets the room's topic and the full member list, itself included.
    names.reserve(room->members.size());
    for (const Member *member : std::as_const(room->members))
        names.append(member->m_name);
    m->deliver(buildPacket(TypeJoin,
        QList<QByteArray> {
            Ansi::toBytes(room->name), Ansi::toBytes(room->topic), {}, {}, userList(names) }));
}

void ChatWorld::leaveRoom(Member *m)
{
    ChatRoom *room = m->m_room;
    if (!room)
        return;
    room->members.removeOne(m);
    m->m_room = nullptr;
    logRoom(m, QStringLiteral("%1 left %2").arg(m->m_name, room->name));
    // When the last member leaves, the room is deleted and no leave packet is built, as nobody
    // remains.
    if (room->members.isEmpty()) {
        m_rooms.remove(room->key);
        delete room;
        return;
    }
    const QByteArray left = buildPacket(TypeLeave, QStringList { room->name, m->m_name });
    const QList<Member *> members = room->members;
    for (Member *other : members)
        other->deliver(left);
}

ChatWorld::Member *ChatWorld::findUser(const QByteArray &name) const
{
    return m_members.value(nameKey(Ansi::toText(name)));
}

void ChatWorld::notice(Member *m, const QString &text)
{
    // Notices travel as away packets: a client shows their one text as it stands.
    m->deliver(buildPacket(TypeAway, QStringList { text }));
}

void ChatWorld::tell(Member *m, const QByteArray &args)
{
    // "tell bob hi there" gives user "bob" and text "hi there"; without a blank the text is empty
    // and is still relayed.
    const qsizetype blank = args.indexOf(' ');
    const QByteArray user = blank < 0 ? args : args.left(blank);
    const std::optional<QByteArray> text
        = relayedText(blank < 0 ? QByteArray() : args.mid(blank + 1));
    if (!isValidUserName(user) || !text)
        return;
    Member *to = findUser(user);
    if (!to) {
        notice(m, QStringLiteral("%1 is not online.").arg(Ansi::toText(user)));
        return;
    }
    // The packet holds the sender, the recipient and the text, with names as registered.
    to->deliver(buildPacket(TypePrivateMessage,
        QList<QByteArray> { Ansi::toBytes(m->m_name), Ansi::toBytes(to->m_name), *text }));
}

void ChatWorld::invite(Member *m, const QByteArray &args)
{
    if (!isValidUserName(args))
        return;
    Member *to = findUser(args);
    if (!to) {
        notice(m, QStringLiteral("%1 is not online.").arg(Ansi::toText(args)));
        return;
    }
    if (!m->m_room) {
        notice(m, QStringLiteral("You are in no room to invite %1 to.").arg(to->m_name));
        return;
    }
    const QString &room = m->m_room->name;
    // The invitee gets the invitation text, the room and the inviter; the inviter gets a
    // confirmation with the same room and inviter fields.
    to->deliver(buildPacket(TypeInvite,
        QStringList {
            QStringLiteral("%1 invites you to join %2.").arg(m->m_name, room), room, m->m_name }));
    m->deliver(buildPacket(TypeInvite,
        QStringList { QStringLiteral("%1 %2.").arg(to->m_name, InvitedText), room, m->m_name }));
}

void ChatWorld::gotoUser(Member *m, const QByteArray &args)
{
    if (!isValidUserName(args))
        return;
    const Member *to = findUser(args);
    if (!to) {
        notice(m, QStringLiteral("%1 is not online.").arg(Ansi::toText(args)));
        return;
    }
    if (!to->m_room) {
        notice(m, QStringLiteral("%1 is in no room.").arg(to->m_name));
        return;
    }
    // Going to a user is a join of that user's room, so the capacity check applies.
    join(m, to->m_room->name);
}
