#include "server/ychtserver.h"

#include "core/ansi.h"
#include "server/httplogin.h"
#include "server/serverwire.h"
#include "server/ychtstream.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

using namespace ServerWire;
using namespace Ycht;

namespace {

// How long a closing connection may take to hand over its last bytes.
constexpr int CloseGraceMs = 5000;
constexpr qint64 FloodWindowMs = 1000;
constexpr int BrowserIdBytes = 8;

const QString RefusedText = QStringLiteral("Login refused: the ticket is invalid or expired.");
const QString NameInUseText = QStringLiteral("Login refused: that name is in use.");
const QString ReplacedText = QStringLiteral("Logged off: you logged in from another place.");
const QString LoginTimeoutText = QStringLiteral("Login timed out.");

QString peerOf(const QTcpSocket *socket)
{
    const QHostAddress a = socket->peerAddress();
    const QString host = a.protocol() == QAbstractSocket::IPv6Protocol
        ? QLatin1Char('[') + a.toString() + QLatin1Char(']')
        : a.toString();
    return host + QLatin1Char(':') + QString::number(socket->peerPort());
}

// A relayed text: cut to what a client may send; a NUL byte makes it malformed.
std::optional<QByteArray> relayedText(const QByteArray &text)
{
    if (text.contains('\0'))
        return std::nullopt;
    return text.left(MaxRelayedText);
}

} // namespace

struct ChatRoom
{
    QString name;
    QString key;
    QString topic;
    QList<ChatMember *> members;
};

QString ChatMember::roomName() const
{
    return m_room ? m_room->name : QString();
}

// One connection on the chat leg.
class ServerSession : public QObject, public ChatMember
{
    Q_OBJECT

public:
    enum class State { AwaitingLogin, Online, Closing };

    ServerSession(QTcpSocket *s, qint64 backlogLimit, QObject *parent)
        : QObject(parent)
        , socket(s)
        , reader(MaxIncomingPayload)
        , loginTimer(new QTimer(this))
        , peer(peerOf(s))
        , m_backlogLimit(backlogLimit)
    {
        socket->setParent(this);
        // Qt reads no further ahead than one packet, so a flooding peer waits in its own buffers.
        socket->setReadBufferSize(Ycht::HeaderSize + MaxIncomingPayload);
        loginTimer->setSingleShot(true);
    }

    void deliver(const QByteArray &packet) override
    {
        if (state == State::Closing || m_backlogSignalled)
            return;
        socket->write(packet);
        if (socket->bytesToWrite() > m_backlogLimit) {
            m_backlogSignalled = true;
            Q_EMIT backlogExceeded();
        }
    }

    QTcpSocket *socket;
    YchtStreamReader reader;
    QTimer *loginTimer;
    QString peer;
    State state = State::AwaitingLogin;
    qint64 floodWindowStart = -FloodWindowMs;
    int floodCount = 0;
    bool floodWarned = false;

Q_SIGNALS:
    // Queued to the server: the member may not leave in the middle of a room's delivery.
    void backlogExceeded();

private:
    qint64 m_backlogLimit;
    bool m_backlogSignalled = false;
};

// One connection on the HTTP login leg.
class LoginConnection : public QObject
{
    Q_OBJECT

public:
    LoginConnection(QTcpSocket *s, QObject *parent)
        : QObject(parent)
        , socket(s)
        , timer(new QTimer(this))
        , peer(peerOf(s))
    {
        socket->setParent(this);
        socket->setReadBufferSize(HttpLogin::MaxRequestHead);
        timer->setSingleShot(true);
    }

    QTcpSocket *socket;
    QTimer *timer;
    QString peer;
    QByteArray head;
    bool answered = false;
};

YchtServer::YchtServer(const ServerSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_loginServer(new QTcpServer(this))
    , m_chatServer(new QTcpServer(this))
    , m_tokens(settings.tokenLifetimeMs)
{
    m_clock.start();
    for (auto it = settings.topics.cbegin(); it != settings.topics.cend(); ++it)
        m_topics.insert(nameKey(it.key()), it.value());
    connect(m_loginServer, &QTcpServer::newConnection, this, &YchtServer::onLoginConnection);
    connect(m_chatServer, &QTcpServer::newConnection, this, &YchtServer::onChatConnection);
}

YchtServer::~YchtServer()
{
    // Connections go with their objects, quietly; members kept by others forget their rooms.
    for (ChatMember *m : std::as_const(m_users))
        m->m_room = nullptr;
    qDeleteAll(m_rooms);
}

bool YchtServer::listen(QString *error)
{
    if (!m_loginServer->listen(m_settings.listenAddress, m_settings.loginPort)) {
        *error = QStringLiteral("cannot listen on the login port %1: %2")
                     .arg(m_settings.loginPort)
                     .arg(m_loginServer->errorString());
        return false;
    }
    if (!m_chatServer->listen(m_settings.listenAddress, m_settings.chatPort)) {
        *error = QStringLiteral("cannot listen on the chat port %1: %2")
                     .arg(m_settings.chatPort)
                     .arg(m_chatServer->errorString());
        m_loginServer->close();
        return false;
    }
    return true;
}

QHostAddress YchtServer::loginAddress() const
{
    return m_loginServer->serverAddress();
}

quint16 YchtServer::loginPort() const
{
    return m_loginServer->serverPort();
}

QHostAddress YchtServer::chatAddress() const
{
    return m_chatServer->serverAddress();
}

quint16 YchtServer::chatPort() const
{
    return m_chatServer->serverPort();
}

void YchtServer::log(const QString &line)
{
    Q_EMIT logLine(line);
}

// --- The login leg ---------------------------------------------------------------------------

void YchtServer::onLoginConnection()
{
    while (QTcpSocket *socket = m_loginServer->nextPendingConnection()) {
        auto *c = new LoginConnection(socket, this);
        m_logins.insert(c);
        log(QStringLiteral("connection from %1 on the login port").arg(c->peer));
        connect(socket, &QTcpSocket::readyRead, c, [this, c] { readLoginRequest(c); });
        connect(socket, &QTcpSocket::disconnected, c, [this, c] {
            if (!c->answered)
                closeLogin(
                    c, QByteArray(), QStringLiteral("closed before its request was complete"));
            c->deleteLater();
        });
        connect(c->timer, &QTimer::timeout, c, [this, c] {
            if (c->answered) {
                c->socket->abort();
                c->deleteLater();
            } else {
                closeLogin(c, QByteArray(), QStringLiteral("timed out"));
            }
        });
        c->timer->start(m_settings.loginTimeoutMs);
        readLoginRequest(c);
    }
}

void YchtServer::readLoginRequest(LoginConnection *c)
{
    if (c->answered)
        return;
    c->head += c->socket->read(HttpLogin::MaxRequestHead - c->head.size());
    const qsizetype end = HttpLogin::headEnd(c->head);
    if (end < 0) {
        if (c->head.size() >= HttpLogin::MaxRequestHead)
            closeLogin(c, HttpLogin::badRequestReply(), QStringLiteral("request too large"));
        return;
    }
    const std::optional<HttpLogin::Credentials> credentials
        = HttpLogin::parseRequest(c->head.left(end));
    if (!credentials) {
        closeLogin(c, HttpLogin::badRequestReply(), QStringLiteral("not a login request"));
        return;
    }
    const QByteArray &user = credentials->user;
    const QString name = Ansi::toText(user);
    const bool validName = isValidUserName(user);
    const QString shown = validName ? name : QStringLiteral("(an invalid user name)");
    if (!m_settings.accounts.accepts(user, credentials->password) || isLocalMember(name)) {
        closeLogin(c, HttpLogin::refusedReply(), QStringLiteral("login of %1 refused").arg(shown));
        return;
    }
    const QByteArray token = m_tokens.issue(nameKey(name));
    closeLogin(c, HttpLogin::acceptedReply(TokenStore::randomHex(BrowserIdBytes), token),
        QStringLiteral("login ticket issued to %1").arg(name));
}

void YchtServer::closeLogin(LoginConnection *c, const QByteArray &reply, const QString &why)
{
    if (c->answered)
        return;
    c->answered = true;
    m_logins.remove(c);
    log(QStringLiteral("%1 from %2").arg(why, c->peer));
    if (reply.isEmpty()) {
        c->socket->abort();
        c->deleteLater();
        return;
    }
    c->socket->write(reply);
    c->socket->disconnectFromHost();
    if (c->socket->state() == QAbstractSocket::UnconnectedState)
        c->deleteLater();
    else
        c->timer->start(CloseGraceMs);
}

// --- The chat leg ----------------------------------------------------------------------------

void YchtServer::onChatConnection()
{
    while (QTcpSocket *socket = m_chatServer->nextPendingConnection()) {
        auto *s = new ServerSession(socket, m_settings.writeBacklogLimit, this);
        m_sessions.insert(s);
        log(QStringLiteral("connection from %1 on the chat port").arg(s->peer));
        connect(socket, &QTcpSocket::readyRead, s, [this, s] { readSession(s); });
        connect(socket, &QTcpSocket::disconnected, s, [this, s] {
            if (s->state != ServerSession::State::Closing)
                endSession(s, QStringLiteral("closed by the client"), QByteArray());
            s->deleteLater();
        });
        connect(
            s, &ServerSession::backlogExceeded, s,
            [this, s] { endSession(s, QStringLiteral("not reading"), QByteArray()); },
            Qt::QueuedConnection);
        connect(s->loginTimer, &QTimer::timeout, s, [this, s] {
            endSession(s, QStringLiteral("no login in time"),
                buildPacket(TypeLogout, QStringList { LoginTimeoutText }));
        });
        s->loginTimer->start(m_settings.loginTimeoutMs);
        readSession(s);
    }
}

void YchtServer::readSession(ServerSession *s)
{
    while (s->state != ServerSession::State::Closing && s->socket->bytesAvailable() > 0) {
        s->reader.feed(s->socket->read(s->reader.bytesWanted()));
        if (s->reader.isBroken()) {
            endSession(s, QStringLiteral("sent a malformed packet"), QByteArray());
            return;
        }
        if (!s->reader.hasPacket())
            continue;
        const Ycht::Packet p = s->reader.takePacket();
        if (!admit(s))
            continue;
        if (s->state == ServerSession::State::AwaitingLogin) {
            // Nothing but the login counts before the login is accepted.
            if (p.type == TypeLogin)
                handleChatLogin(s, p.payload);
        } else {
            handlePacket(s, p.type, p.payload);
        }
    }
}

bool YchtServer::admit(ServerSession *s)
{
    if (m_settings.floodLimit <= 0)
        return true;
    const qint64 now = m_clock.elapsed();
    if (now - s->floodWindowStart >= FloodWindowMs) {
        s->floodWindowStart = now;
        s->floodCount = 0;
        s->floodWarned = false;
    }
    if (++s->floodCount <= m_settings.floodLimit)
        return true;
    if (!s->floodWarned) {
        s->floodWarned = true;
        s->deliver(buildPacket(TypeAway, QStringList { DangerText }));
    }
    return false;
}

void YchtServer::endSession(ServerSession *s, const QString &why, const QByteArray &farewell)
{
    if (s->state == ServerSession::State::Closing)
        return;
    const bool wasOnline = s->state == ServerSession::State::Online;
    s->state = ServerSession::State::Closing;
    s->loginTimer->stop();
    m_sessions.remove(s);
    if (wasOnline) {
        log(QStringLiteral("disconnection of %1 (%2): %3").arg(s->m_name, s->peer, why));
        unregister(s);
    } else {
        log(QStringLiteral("disconnection of %1: %2").arg(s->peer, why));
    }
    if (farewell.isEmpty()) {
        s->socket->abort();
        s->deleteLater();
        return;
    }
    s->socket->write(farewell);
    s->socket->disconnectFromHost();
    if (s->socket->state() == QAbstractSocket::UnconnectedState) {
        s->deleteLater();
        return;
    }
    QTimer::singleShot(CloseGraceMs, s, [s] {
        s->socket->abort();
        s->deleteLater();
    });
}

void YchtServer::handleChatLogin(ServerSession *s, const QByteArray &payload)
{
    const qsizetype separator = payload.indexOf('\x01');
    const QByteArray user = separator < 0 ? payload : payload.left(separator);
    const QByteArray token
        = separator < 0 ? QByteArray() : HttpLogin::tokenFromCookies(payload.mid(separator + 1));
    const QString name = Ansi::toText(user);
    const QString key = nameKey(name);
    const bool validName = isValidUserName(user);
    const QString shown = validName ? name : QStringLiteral("(an invalid user name)");

    // The ticket is spent whatever the outcome.
    if (!validName || token.isEmpty() || !m_tokens.take(token, key)) {
        log(QStringLiteral("chat login of %1 from %2 refused: bad ticket").arg(shown, s->peer));
        endSession(s, QStringLiteral("login refused"),
            buildPacket(TypeLogout, QStringList { RefusedText }));
        return;
    }
    ChatMember *earlier = m_users.value(key);
    if (earlier && earlier->m_local) {
        log(QStringLiteral("chat login of %1 from %2 refused: name in use").arg(name, s->peer));
        endSession(s, QStringLiteral("login refused"),
            buildPacket(TypeLogout, QStringList { NameInUseText }));
        return;
    }
    if (earlier) {
        endSession(static_cast<ServerSession *>(earlier), QStringLiteral("logged in again"),
            buildPacket(TypeLogout, QStringList { ReplacedText }));
    }
    s->m_name = name;
    s->m_key = key;
    s->state = ServerSession::State::Online;
    s->loginTimer->stop();
    m_users.insert(key, s);
    log(QStringLiteral("login of %1 from %2").arg(name, s->peer));
    s->deliver(buildPacket(TypeLogin, QStringList { name }));
}

// --- Members inside the server ---------------------------------------------------------------

bool YchtServer::addLocalMember(ChatMember *member, const QString &name)
{
    const QString key = nameKey(name);
    if (!isValidUserName(Ansi::toBytes(name)) || m_users.contains(key))
        return false;
    member->m_name = name;
    member->m_key = key;
    member->m_local = true;
    m_users.insert(key, member);
    log(QStringLiteral("login of %1 (simulated)").arg(name));
    return true;
}

void YchtServer::removeLocalMember(ChatMember *member)
{
    if (m_users.value(member->m_key) != member)
        return;
    log(QStringLiteral("disconnection of %1 (simulated)").arg(member->m_name));
    unregister(member);
}

void YchtServer::submit(ChatMember *member, quint8 type, const QByteArray &payload)
{
    if (m_users.value(member->m_key) == member)
        handlePacket(member, type, payload);
}

bool YchtServer::isOnline(const QString &user) const
{
    return m_users.contains(nameKey(user));
}

bool YchtServer::isLocalMember(const QString &user) const
{
    const ChatMember *m = m_users.value(nameKey(user));
    return m && m->m_local;
}

QString YchtServer::roomOf(const QString &user) const
{
    const ChatMember *m = m_users.value(nameKey(user));
    return m ? m->roomName() : QString();
}

QStringList YchtServer::roomMembers(const QString &room) const
{
    QStringList names;
    if (const ChatRoom *r = m_rooms.value(nameKey(room))) {
        for (const ChatMember *m : r->members)
            names.append(m->m_name);
    }
    return names;
}

// --- Commands --------------------------------------------------------------------------------

void YchtServer::handlePacket(ChatMember *m, quint8 type, const QByteArray &payload)
{
    switch (type) {
    case TypeMessage:
    case TypeEmote:
        handleRoomText(m, type, payload);
        break;
    case TypeCommand:
        handleCommand(m, payload);
        break;
    default:
        // Pings, a second login and unknown types ask for nothing.
        break;
    }
}

void YchtServer::handleRoomText(ChatMember *m, quint8 type, const QByteArray &payload)
{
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
    const QList<ChatMember *> members = m->m_room->members;
    for (ChatMember *to : members)
        to->deliver(packet);
}

void YchtServer::handleCommand(ChatMember *m, const QByteArray &payload)
{
    const qsizetype blank = payload.indexOf(' ');
    if (blank < 0)
        return;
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

void YchtServer::join(ChatMember *m, const QString &roomName)
{
    const QString key = nameKey(roomName);
    ChatRoom *room = m_rooms.value(key);
    if (room && room != m->m_room && room->members.size() >= m_settings.roomCapacity) {
        m->deliver(buildPacket(TypeJoin, QStringList { RoomFullText }));
        return;
    }
    if (!room || room != m->m_room) {
        leaveRoom(m);
        if (!room) {
            room = new ChatRoom { roomName, key, m_topics.value(key), {} };
            m_rooms.insert(key, room);
        }
        room->members.append(m);
        m->m_room = room;
        log(QStringLiteral("%1 joined %2").arg(m->m_name, room->name));
        const QByteArray entered = buildPacket(TypeJoin,
            QList<QByteArray> { Ansi::toBytes(room->name), {}, {}, {}, userEntry(m->m_name) });
        const QList<ChatMember *> members = room->members;
        for (ChatMember *other : members) {
            if (other != m)
                other->deliver(entered);
        }
    }
    // A join of the room one is in already just lists it again.
    QStringList names;
    names.reserve(room->members.size());
    for (const ChatMember *member : std::as_const(room->members))
        names.append(member->m_name);
    m->deliver(buildPacket(TypeJoin,
        QList<QByteArray> {
            Ansi::toBytes(room->name), Ansi::toBytes(room->topic), {}, {}, userList(names) }));
}

void YchtServer::leaveRoom(ChatMember *m)
{
    ChatRoom *room = m->m_room;
    if (!room)
        return;
    room->members.removeOne(m);
    m->m_room = nullptr;
    log(QStringLiteral("%1 left %2").arg(m->m_name, room->name));
    if (room->members.isEmpty()) {
        m_rooms.remove(room->key);
        delete room;
        return;
    }
    const QByteArray left = buildPacket(TypeLeave, QStringList { room->name, m->m_name });
    const QList<ChatMember *> members = room->members;
    for (ChatMember *other : members)
        other->deliver(left);
}

void YchtServer::unregister(ChatMember *m)
{
    leaveRoom(m);
    if (m_users.value(m->m_key) == m)
        m_users.remove(m->m_key);
}

ChatMember *YchtServer::findUser(const QByteArray &name) const
{
    return m_users.value(nameKey(Ansi::toText(name)));
}

void YchtServer::notice(ChatMember *m, const QString &text)
{
    // Notices travel as away packets: a client shows their one text as it stands.
    m->deliver(buildPacket(TypeAway, QStringList { text }));
}

void YchtServer::tell(ChatMember *m, const QByteArray &args)
{
    const qsizetype blank = args.indexOf(' ');
    const QByteArray user = blank < 0 ? args : args.left(blank);
    const std::optional<QByteArray> text
        = relayedText(blank < 0 ? QByteArray() : args.mid(blank + 1));
    if (!isValidUserName(user) || !text)
        return;
    ChatMember *to = findUser(user);
    if (!to) {
        notice(m, QStringLiteral("%1 is not online.").arg(Ansi::toText(user)));
        return;
    }
    to->deliver(buildPacket(TypePrivateMessage,
        QList<QByteArray> { Ansi::toBytes(m->m_name), Ansi::toBytes(to->m_name), *text }));
}

void YchtServer::invite(ChatMember *m, const QByteArray &args)
{
    if (!isValidUserName(args))
        return;
    ChatMember *to = findUser(args);
    if (!to) {
        notice(m, QStringLiteral("%1 is not online.").arg(Ansi::toText(args)));
        return;
    }
    if (!m->m_room) {
        notice(m, QStringLiteral("You are in no room to invite %1 to.").arg(to->m_name));
        return;
    }
    const QString &room = m->m_room->name;
    to->deliver(buildPacket(TypeInvite,
        QStringList {
            QStringLiteral("%1 invites you to join %2.").arg(m->m_name, room), room, m->m_name }));
    m->deliver(buildPacket(TypeInvite,
        QStringList { QStringLiteral("%1 %2.").arg(to->m_name, InvitedText), room, m->m_name }));
}

void YchtServer::gotoUser(ChatMember *m, const QByteArray &args)
{
    if (!isValidUserName(args))
        return;
    const ChatMember *to = findUser(args);
    if (!to) {
        notice(m, QStringLiteral("%1 is not online.").arg(Ansi::toText(args)));
        return;
    }
    if (!to->m_room) {
        notice(m, QStringLiteral("%1 is in no room.").arg(to->m_name));
        return;
    }
    join(m, to->m_room->name);
}

#include "ychtserver.moc"
