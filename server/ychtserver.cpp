/*
 * Runs the two listening legs of the server and every connection on them. A login connection reads
 * one HTTP request, checks the credentials and answers with a ticket from the token store. A chat
 * connection becomes a ServerSession whose packets are read, flood-checked and passed either to
 * handleChatLogin, which spends the ticket and makes it a member, or to the ChatWorld. A shared
 * ServerLoad counts connections and the bytes held in unfinished packets and write backlogs. One
 * sweep timer enforces deadlines and budgets, writes throttled log summaries and returns freed
 * memory, stopping itself when none of this is left to do.
 */
#include "server/ychtserver.h"

#include "core/ansi.h"
#include "server/connectionlistener.h"
#include "server/httplogin.h"
#include "server/serverconnections.h"
#include "server/serverload.h"
#include "server/serverwire.h"
#include "server/ychtstream.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace ServerWire;
using namespace Ycht;

namespace {

// How long a closing connection may take to hand over its last bytes.
constexpr int CloseGraceMs = 5000;
// Descriptors kept free beyond the connections: one to accept a connection that is refused at
// once, and a few for whatever else (the standard streams reopened, the sanitizers' own).
constexpr int DescriptorReserve = 8;
// 8 random bytes become a 16-character hex value sent with the ticket in an accepted login reply.
constexpr int BrowserIdBytes = 8;
// One danger reply per second of flooding at most.
constexpr qint64 FloodWarningGapMs = 1000;
// The log's pace: lines about connections, about users' logins and disconnections, refused
// connections and accept failures, each with a budget of its own; one flood line per member.
constexpr int LogWindowMs = 1000;
// Up to 50 connection lines per one-second window; further ones are counted and summed up later.
constexpr int ConnectionLogLines = 50;
constexpr int UserLogLines = 50;
// Refused connections get one line per second and accept failures one line per ten seconds, since
// both tend to come in floods.
constexpr int AcceptLogWindowMs = 10 * 1000;
// Deadlines are checked this often at most.
constexpr int MaxSweepMs = 1000;
// Memory freed by ended connections goes back to the system after a burst, once a second at
// most.
constexpr int TrimAfterEnded = 32;
// 4 MiB freed by ended sessions counts as a burst even when fewer than 32 connections ended.
constexpr qint64 TrimAfterFreed = 4 * 1024 * 1024;
constexpr qint64 TrimGapMs = 1000;
// ... and once more when even the slowest of them has closed.
constexpr qint64 TrimSettleMs = CloseGraceMs + 1000;

// The texts below go to a client in a logout packet just before its connection closes.
const QString RefusedText = QStringLiteral("Login refused: the ticket is invalid or expired.");
const QString NameInUseText = QStringLiteral("Login refused: that name is in use.");
const QString ReplacedText = QStringLiteral("Logged off: you logged in from another place.");
const QString LoginTimeoutText = QStringLiteral("Login timed out.");
const QString IdleText = QStringLiteral("Logged off: nothing received for too long.");

// Summaries of lines left out of the log: %1 is the count, %2 the member.
const QString ConnectionSummary = QStringLiteral("log: %1 lines about connections left out");
const QString UserSummary
    = QStringLiteral("log: %1 lines about logins and disconnections left out");
const QString RefusedSummary = QStringLiteral("log: %1 more refused connections left out");
const QString AcceptSummary = QStringLiteral("log: %1 more failures to accept left out");
const QString FloodSummary = QStringLiteral("%1 more packets of %2 dropped for flooding");

// The accounts are copied into the lambda, so the world's membership check does not refer back to
// the settings object.
ChatWorld::Rules worldRules(const ServerSettings &s)
{
    const Accounts accounts = s.accounts;
    return { s.roomCapacity, s.topics,
        [accounts](const QString &key) { return accounts.contains(key); } };
}

// A quarter of the shortest deadline: the packet's, the idle client's and the stalled queue's
// that the backlog budget waits for (while over the budget, every millisecond the sweep is late
// lets a queue that no client reads grow at the pace the room talks).
int sweepInterval(const ServerSettings &s)
{
    // A shortest deadline of 30000 ms gives 7500, clamped to 1000; one of 20 ms gives 5, raised to
    // 10.
    int shortest = std::min(s.packetTimeoutMs, s.writeStallMs);
    if (s.idleTimeoutMs > 0)
        shortest = std::min(shortest, s.idleTimeoutMs);
    return std::clamp(shortest / 4, 10, MaxSweepMs);
}

} // namespace

YchtServer::YchtServer(const ServerSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_load(std::make_shared<ServerLoad>(settings.maxConnections, settings.maxPerAddress))
    , m_loginServer(new ConnectionListener(this))
    , m_chatServer(new ConnectionListener(this))
    , m_sweepTimer(new QTimer(this))
    , m_tokens(settings.tokenLifetimeMs, settings.ticketCapacity, settings.ticketsPerUser)
    , m_world(
          worldRules(settings), [load = m_load] { return load->now(); },
          [this](const QString &line) { log(line); })
    , m_clockSource(*m_load)
    , m_connectionLog(ConnectionLogLines, LogWindowMs)
    , m_userLog(UserLogLines, LogWindowMs)
    , m_refusedLog(1, LogWindowMs)
    , m_acceptLog(1, AcceptLogWindowMs)
{
    connect(m_loginServer, &ConnectionListener::accepted, this, &YchtServer::onLoginConnection);
    connect(m_chatServer, &ConnectionListener::accepted, this, &YchtServer::onChatConnection);
    connect(m_loginServer, &ConnectionListener::acceptFailed, this,
        [this](const QString &why) { onAcceptFailed(QStringLiteral("login"), why); });
    connect(m_chatServer, &ConnectionListener::acceptFailed, this,
        [this](const QString &why) { onAcceptFailed(QStringLiteral("chat"), why); });
    // The interval is fixed here; the timer runs only after ensureSweeping starts it and until
    // sweep stops it.
    m_sweepTimer->setInterval(sweepInterval(settings));
    connect(m_sweepTimer, &QTimer::timeout, this, &YchtServer::sweep);
}

// Connections go with their objects, quietly.
YchtServer::~YchtServer() = default;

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
        // The login leg is closed again, so a failure leaves neither port listening.
        m_loginServer->close();
        return false;
    }
    // Never more connections than descriptors, so that accepting never runs out of them.
    const int inUse = ServerLoad::openDescriptors();
    // A negative count means the descriptors in use could not be counted, and the configured limit
    // is then kept.
    if (inUse >= 0) {
        const int limit = ServerSettings::openFileLimit();
        // With a limit of 1024 and 20 descriptors in use, 996 connections fit; the result is never
        // below 1.
        const int fit = std::max(1, limit - inUse - DescriptorReserve);
        if (m_load->maxConnections() > fit) {
            log(QStringLiteral("at most %1 connections fit in the open-file limit of %2; the limit "
                               "of %3 connections is lowered to that")
                    .arg(fit)
                    .arg(limit)
                    .arg(m_load->maxConnections()));
            m_load->setMaxConnections(fit);
        }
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

int YchtServer::descriptorCount() const
{
    return m_load->connections();
}

int YchtServer::maxConnections() const
{
    return m_load->maxConnections();
}

qint64 YchtServer::unfinishedBytes() const
{
    return m_load->unfinishedBytes;
}

qint64 YchtServer::backlogBytes() const
{
    return m_load->backlogBytes;
}

void YchtServer::log(const QString &line)
{
    Q_EMIT logLine(ServerLog::escaped(line));
}

// When a line is let through again, the summary of what was left out before it is written first,
// so the log stays in order.
bool YchtServer::logAllowed(LogThrottle &throttle, const QString &summary, const QString &name)
{
    if (!throttle.pass(m_clockSource.now()))
        return false;
    logLeftOut(throttle, summary, name);
    return true;
}

void YchtServer::logLeftOut(LogThrottle &throttle, const QString &summary, const QString &name)
{
    // A count of zero writes nothing, so summaries appear only after something was actually
    // dropped.
    const int leftOut = throttle.takeLeftOut();
    if (leftOut == 0)
        return;
    // One pass over the text, so that nothing in a name is read as a place for an argument.
    log(name.isNull() ? summary.arg(leftOut) : summary.arg(QString::number(leftOut), name));
}

void YchtServer::logConnection(const QString &line)
{
    // Connection lines and user lines have separate budgets, so a flood of one kind cannot silence
    // the other.
    if (logAllowed(m_connectionLog, ConnectionSummary))
        log(line);
}

void YchtServer::logUser(const QString &line)
{
    if (logAllowed(m_userLog, UserSummary))
        log(line);
}

// --- Connections and their limits ------------------------------------------------------------

QTcpSocket *YchtServer::takeConnection(qintptr descriptor, const QHostAddress &peer, quint16 port,
    const QString &leg, QHostAddress *key)
{
    *key = ServerLoad::addressKey(peer);
    // admit counts the connection against the total and against its address key; every later
    // failure must release that count again.
    if (!m_load->admit(*key)) {
        // Refused at once, before it costs a socket object, a timer or a buffer.
        ConnectionListener::discard(descriptor);
        if (logAllowed(m_refusedLog, RefusedSummary))
            log(QStringLiteral("connection from %1:%2 on the %3 port refused: %4 of %5 "
                               "connections open, %6 of %7 from that address")
                    .arg(hostOf(peer))
                    .arg(port)
                    .arg(leg)
                    .arg(m_load->connections())
                    .arg(m_load->maxConnections())
                    .arg(m_load->connectionsFrom(*key))
                    .arg(m_load->maxPerAddress()));
        // The sweep writes the summary of refusals left out, even when no session is open.
        ensureSweeping();
        return nullptr;
    }
    auto *socket = new QTcpSocket;
    // On failure the descriptor is closed and the count taken by admit is returned, so the slot is
    // not lost.
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ConnectionListener::discard(descriptor);
        m_load->release(*key);
        return nullptr;
    }
    return socket;
}

void YchtServer::onAcceptFailed(const QString &leg, const QString &why)
{
    // Mostly no descriptor left; the listener tries again shortly, as connections close.
    if (logAllowed(m_acceptLog, AcceptSummary))
        log(QStringLiteral("cannot accept on the %1 port: %2; trying again every %3 ms")
                .arg(leg, why)
                .arg(ConnectionListener::RetryMs));
    // Keeps the sweep running so that the accept-failure summary is eventually written.
    ensureSweeping();
}

void YchtServer::ensureSweeping()
{
    if (!m_sweepTimer->isActive())
        m_sweepTimer->start();
}

// Each ended connection counts toward the burst that triggers a memory trim; freedBytes is 0 for
// login connections.
void YchtServer::noteEnded(qint64 freedBytes)
{
    m_lastEndMs = m_clockSource.now();
    ++m_endedSinceTrim;
    m_freedSinceTrim += freedBytes;
    ensureSweeping();
}

void YchtServer::sweep()
{
    const qint64 now = m_clockSource.now();
    // After a stall of the whole server (stopped, swapped out) the bytes that clients sent
    // meanwhile have not been read yet: judge no deadline before they have been.
    const bool stalled
        = m_lastSweepMs >= 0 && now - m_lastSweepMs > 2 * m_sweepTimer->interval() + 1000;
    m_lastSweepMs = now;
    if (!stalled && m_load->backlogBytes > m_settings.writeBacklogBudget)
        enforceBacklogBudget(now);
    // A copy is iterated because endSession removes sessions from m_sessions during the loop.
    const QList<ServerSession *> sessions = m_sessions.values();
    for (ServerSession *s : sessions) {
        if (!stalled && s->packetStartedMs >= 0
            && now - s->packetStartedMs >= m_settings.packetTimeoutMs) {
            endSession(s, QStringLiteral("did not finish its packet in time"), QByteArray());
            continue;
        }
        if (!stalled && s->state == ServerSession::State::Online && m_settings.idleTimeoutMs > 0
            && now - s->lastPacketMs >= m_settings.idleTimeoutMs) {
            endSession(s, QStringLiteral("sent nothing for too long"),
                buildPacket(TypeLogout, QStringList { IdleText }));
            continue;
        }
        // A session's flood summary names the member once online and the peer address before that.
        if (s->floodLog.summaryDue(now))
            logLeftOut(s->floodLog, FloodSummary,
                s->state == ServerSession::State::Online ? s->name() : s->peer);
    }
    const std::pair<LogThrottle *, const QString *> summaries[] = {
        { &m_connectionLog, &ConnectionSummary },
        { &m_userLog, &UserSummary },
        { &m_refusedLog, &RefusedSummary },
        { &m_acceptLog, &AcceptSummary },
    };
    // Any summary still owed keeps the timer running, so no count of left-out lines is lost.
    bool summaryPending = m_world.logDueSummaries();
    for (const auto &[throttle, summary] : summaries) {
        if (throttle->summaryDue(now))
            logLeftOut(*throttle, *summary);
        summaryPending = summaryPending || throttle->leftOut() > 0;
    }

    // Memory freed by a burst of ended connections goes back to the system once a second
    // while the burst lasts, and twice when it is over: soon, and once the last of them have
    // finished closing.
    const bool burst = m_endedSinceTrim >= TrimAfterEnded || m_freedSinceTrim >= TrimAfterFreed;
    // After a burst trim, m_trimsAfterBurst is 2: a further trim follows once 1000 ms pass without
    // an end (leaving 1), and a last one once 6000 ms pass (leaving 0).
    const bool burstOver = m_trimsAfterBurst > 0
        && now - m_lastEndMs >= (m_trimsAfterBurst == 2 ? TrimGapMs : TrimSettleMs);
    if ((burst || burstOver) && now - m_lastTrimMs >= TrimGapMs) {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
        m_lastTrimMs = now;
        m_endedSinceTrim = 0;
        m_freedSinceTrim = 0;
        m_trimsAfterBurst = burst ? 2 : m_trimsAfterBurst - 1;
    }
    // The timer stops only when no session is open, no summary is owed and no trim is pending; any
    // of these later restarts it.
    if (m_sessions.isEmpty() && !summaryPending && m_trimsAfterBurst == 0
        && m_endedSinceTrim < TrimAfterEnded && m_freedSinceTrim < TrimAfterFreed)
        m_sweepTimer->stop();
}

void YchtServer::enforceUnfinishedBudget()
{
    // Ends the session holding the most unfinished bytes, again and again until the total is
    // within budget; endSession removes it from m_sessions and gives back its count.
    while (m_load->unfinishedBytes > m_settings.unfinishedBudget) {
        ServerSession *largest = nullptr;
        for (ServerSession *s : std::as_const(m_sessions)) {
            if (!largest || s->countedUnfinished() > largest->countedUnfinished())
                largest = s;
        }
        // If no session holds unfinished bytes, the total cannot be lowered by ending sessions and
        // the loop gives up.
        if (!largest || largest->countedUnfinished() == 0)
            return;
        endSession(
            largest, QStringLiteral("unfinished packets over the memory budget"), QByteArray());
    }
}

void YchtServer::enforceBacklogBudget(qint64 now)
{
    while (m_load->backlogBytes > m_settings.writeBacklogBudget) {
        ServerSession *largest = nullptr;
        for (ServerSession *s : std::as_const(m_sessions)) {
            // Only sessions whose queue has not drained for writeStallMs are candidates, so a
            // client that reads slowly but steadily keeps its queue.
            if (s->countedBacklog() > 0 && now - s->lastDrainedMs >= m_settings.writeStallMs
                && (!largest || s->countedBacklog() > largest->countedBacklog()))
                largest = s;
        }
        // Nobody stalled long enough: the budget stays exceeded until a later sweep.
        if (!largest)
            return;
        endSession(largest, QStringLiteral("not reading, over the memory budget"), QByteArray());
    }
}

// --- The login leg ---------------------------------------------------------------------------

void YchtServer::onLoginConnection(qintptr descriptor, const QHostAddress &peer, quint16 port)
{
    QHostAddress key;
    if (QTcpSocket *socket
        = takeConnection(descriptor, peer, port, QStringLiteral("login"), &key)) {
        // The login connection gets the address key, so that the count admit took can be given
        // back for that key.
        auto *c = new LoginConnection(socket, m_load, key, this);
        m_logins.insert(c);
        logConnection(QStringLiteral("connection from %1 on the login port").arg(c->peer));
        connect(socket, &QTcpSocket::readyRead, c, [this, c] { readLoginRequest(c); });
        // An unanswered connection that closes is logged and counted as ended; either way the
        // object is deleted later.
        connect(socket, &QTcpSocket::disconnected, c, [this, c] {
            if (!c->answered)
                closeLogin(
                    c, QByteArray(), QStringLiteral("closed before its request was complete"));
            c->deleteLater();
        });
        // One timer serves twice: before the answer it is the login timeout, after it the grace
        // period that closeLogin restarts, ending in an abort.
        connect(c->timer, &QTimer::timeout, c, [this, c] {
            if (c->answered) {
                c->socket->abort();
                c->deleteLater();
            } else {
                closeLogin(c, QByteArray(), QStringLiteral("timed out"));
            }
        });
        c->timer->start(m_settings.loginTimeoutMs);
        // Bytes may already be waiting, and readyRead would not report them again.
        readLoginRequest(c);
    }
}

void YchtServer::readLoginRequest(LoginConnection *c)
{
    if (c->answered)
        return;
    // Reads no more than the head may hold, so a request without an end of head stops growing at
    // MaxRequestHead.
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
    // Credentials are refused when the accounts reject them or a local member already holds the
    // name.
    if (!m_settings.accounts.accepts(user, credentials->password) || m_world.isLocalMember(name)) {
        closeLogin(c, HttpLogin::refusedReply(), QStringLiteral("login of %1 refused").arg(shown));
        return;
    }
    // The ticket is bound to the case-folded name, so the chat login may use another letter case.
    const QByteArray token = m_tokens.issue(nameKey(name));
    // The browser id is random on its own and has no link to the ticket.
    closeLogin(c, HttpLogin::acceptedReply(TokenStore::randomHex(BrowserIdBytes), token),
        QStringLiteral("login ticket issued to %1").arg(name));
}

void YchtServer::closeLogin(LoginConnection *c, const QByteArray &reply, const QString &why)
{
    // answered makes the close happen once, whichever of the request, the timer or the disconnect
    // reaches it first.
    if (c->answered)
        return;
    c->answered = true;
    m_logins.remove(c);
    logConnection(QStringLiteral("%1 from %2").arg(why, c->peer));
    noteEnded(0);
    // An empty reply means no answer: the connection is cut at once.
    if (reply.isEmpty()) {
        c->socket->abort();
        c->deleteLater();
        return;
    }
    c->socket->write(reply);
    c->socket->disconnectFromHost();
    // If the socket is still connected after the write, the timer aborts it after CloseGraceMs.
    if (c->socket->state() == QAbstractSocket::UnconnectedState)
        c->deleteLater();
    else
        c->timer->start(CloseGraceMs);
}

// --- The chat leg ----------------------------------------------------------------------------

void YchtServer::onChatConnection(qintptr descriptor, const QHostAddress &peer, quint16 port)
{
    QHostAddress key;
    if (QTcpSocket *socket = takeConnection(descriptor, peer, port, QStringLiteral("chat"), &key)) {
        // The session starts from the current clock, which its packet and idle deadlines are
        // measured against.
        auto *s = new ServerSession(socket, m_load, key, m_settings, m_clockSource.now(), this);
        m_sessions.insert(s);
        logConnection(QStringLiteral("connection from %1 on the chat port").arg(s->peer));
        connect(socket, &QTcpSocket::readyRead, s, [this, s] { readSession(s); });
        connect(socket, &QTcpSocket::disconnected, s, [this, s] {
            if (s->state != ServerSession::State::Closing)
                endSession(s, QStringLiteral("closed by the client"), QByteArray());
            s->deleteLater();
        });
        // Queued, so the session ends from the event loop and not within the call that emitted the
        // signal.
        connect(
            s, &ServerSession::backlogExceeded, s,
            [this, s] { endSession(s, QStringLiteral("not reading"), QByteArray()); },
            Qt::QueuedConnection);
        connect(s->loginTimer, &QTimer::timeout, s, [this, s] {
            endSession(s, QStringLiteral("no login in time"),
                buildPacket(TypeLogout, QStringList { LoginTimeoutText }));
        });
        // Cancelled by handleChatLogin on a good login and by endSession.
        s->loginTimer->start(m_settings.loginTimeoutMs);
        ensureSweeping();
        readSession(s);
    }
}

void YchtServer::readSession(ServerSession *s)
{
    const qint64 now = m_clockSource.now();
    // Reads only what the reader asks for, so one packet is taken at a time and the loop ends as
    // soon as the session starts closing.
    while (s->state != ServerSession::State::Closing && s->socket->bytesAvailable() > 0) {
        s->reader.feed(s->socket->read(s->reader.bytesWanted()));
        if (s->reader.isBroken()) {
            endSession(s, QStringLiteral("sent a malformed packet"), QByteArray());
            return;
        }
        if (!s->reader.hasPacket())
            continue;
        const Ycht::Packet p = s->reader.takePacket();
        // Any complete packet, even one dropped for flooding below, clears the packet deadline and
        // counts as activity for the idle timeout.
        s->packetStartedMs = -1;
        s->lastPacketMs = now;
        if (!admit(s, now))
            continue;
        // Before login, packets other than TypeLogin are read and counted for flooding but
        // otherwise ignored.
        if (s->state == ServerSession::State::AwaitingLogin) {
            // Nothing but the login counts before the login is accepted.
            if (p.type == TypeLogin)
                handleChatLogin(s, p.payload);
        } else {
            m_world.submit(s, p.type, p.payload);
        }
    }
    if (s->state == ServerSession::State::Closing)
        return;
    // Set only when a packet is first left unfinished, so the deadline counts from when that
    // packet began.
    if (s->reader.unfinishedMemory() > 0 && s->packetStartedMs < 0)
        s->packetStartedMs = now;
    // Updates the shared total before it is compared with the budget.
    s->countUnfinished();
    if (m_load->unfinishedBytes > m_settings.unfinishedBudget)
        enforceUnfinishedBudget();
}

bool YchtServer::admit(ServerSession *s, qint64 now)
{
    // A flood limit of 0 or less turns the check off.
    if (m_settings.floodLimit <= 0 || s->flood.take(now))
        return true;
    // The danger reply goes out at most once per second however many packets are dropped.
    if (s->floodWarnedMs < 0 || now - s->floodWarnedMs >= FloodWarningGapMs) {
        s->floodWarnedMs = now;
        s->deliver(buildPacket(TypeAway, QStringList { DangerText }));
    }
    const QString who = s->state == ServerSession::State::Online ? s->name() : s->peer;
    // Each session has its own flood throttle, whose summary names the member or the peer.
    if (logAllowed(s->floodLog, FloodSummary, who))
        log(QStringLiteral("%1 sends more than %2 packets a second: packets dropped")
                .arg(who, QString::number(m_settings.floodLimit)));
    return false;
}

void YchtServer::endSession(ServerSession *s, const QString &why, const QByteArray &farewell)
{
    // Closing is set before anything else, so calls made while this one runs, such as the
    // disconnected signal from abort, return here.
    if (s->state == ServerSession::State::Closing)
        return;
    const bool wasOnline = s->state == ServerSession::State::Online;
    s->state = ServerSession::State::Closing;
    s->loginTimer->stop();
    m_sessions.remove(s);
    // Only an online session is a member of the world and gets a line in the user log.
    if (wasOnline) {
        logLeftOut(s->floodLog, FloodSummary, s->name());
        logUser(QStringLiteral("disconnection of %1 (%2): %3").arg(s->name(), s->peer, why));
        m_world.removeMember(s);
    } else {
        logLeftOut(s->floodLog, FloodSummary, s->peer);
        logConnection(QStringLiteral("disconnection of %1: %2").arg(s->peer, why));
    }
    // What it held is given back now, not when the object goes.
    const qint64 freed = s->countedUnfinished();
    // Replacing the reader with an empty one and recounting gives back its unfinished bytes to the
    // shared total now.
    s->reader = YchtStreamReader(0);
    s->countUnfinished();
    noteEnded(freed);
    // Without a farewell the connection is cut at once.
    if (farewell.isEmpty()) {
        s->socket->abort();
        s->countBacklog();
        s->deleteLater();
        return;
    }
    s->socket->write(farewell);
    s->socket->disconnectFromHost();
    // The backlog is recounted after the farewell is written, so the total includes it until the
    // socket goes.
    s->countBacklog();
    if (s->socket->state() == QAbstractSocket::UnconnectedState) {
        s->deleteLater();
        return;
    }
    // A client that does not close within CloseGraceMs is cut off.
    QTimer::singleShot(CloseGraceMs, s, [s] {
        s->socket->abort();
        s->countBacklog();
        s->deleteLater();
    });
}

void YchtServer::handleChatLogin(ServerSession *s, const QByteArray &payload)
{
    // The payload is the user name, a 0x01 byte and the cookies; without 0x01 there is no token
    // and the login is refused.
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
        logConnection(
            QStringLiteral("chat login of %1 from %2 refused: bad ticket").arg(shown, s->peer));
        endSession(s, QStringLiteral("login refused"),
            buildPacket(TypeLogout, QStringList { RefusedText }));
        return;
    }
    // The name stays with the one who has it: a member inside the server always, a client
    // unless accounts prove who is who (then the new login takes over).
    ChatWorld::Member *earlier = m_world.member(name);
    // A local member always keeps its name; with an open account file a second client under the
    // same name is refused rather than let in.
    if (earlier && (earlier->isLocal() || m_settings.accounts.isOpen())) {
        logConnection(
            QStringLiteral("chat login of %1 from %2 refused: name in use").arg(name, s->peer));
        endSession(s, QStringLiteral("login refused"),
            buildPacket(TypeLogout, QStringList { NameInUseText }));
        return;
    }
    // Otherwise the earlier session is logged off with a farewell and the new login takes over.
    if (earlier) {
        endSession(static_cast<ServerSession *>(earlier), QStringLiteral("logged in again"),
            buildPacket(TypeLogout, QStringList { ReplacedText }));
    }
    s->state = ServerSession::State::Online;
    s->loginTimer->stop();
    // From now on a packet may be as long as any client's.
    s->reader.setMaxPayload(MaxIncomingPayload);
    s->socket->setReadBufferSize(Ycht::HeaderSize + MaxIncomingPayload);
    m_world.addClient(s, name);
    logUser(QStringLiteral("login of %1 from %2").arg(name, s->peer));
    // The name is sent back in a login packet as the confirmation.
    s->deliver(buildPacket(TypeLogin, QStringList { name }));
}
