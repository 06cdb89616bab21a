/*
 * Speaks the YCHT chat protocol over one QTcpSocket in two legs. ychtConnect opens the login leg,
 * sends an HTTP login request and gathers the reply until its headers end, then takes its cookies.
 * It then reconnects to the chat server with a login packet carrying them, and the server's login
 * packet makes the stage Online. Chat-leg bytes pass through m_assembler into packets, and
 * DispatchPacket turns each one into a signal. Four timers cover a held partial packet, a slow
 * login reply, a whole connection that gets no answer, and keep-alive pings. m_attempt grows with
 * every connect and close, and together with QPointer it tells code after a signal whether a
 * handler started a new login or destroyed the control.
 */
#include "chat/wsock.h"

#include "core/ansi.h"
#include "ycht/ychtlogin.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

using namespace Ycht;

namespace {

// A reply is taken at this size even if its headers have not ended.
constexpr qsizetype LoginReplyLimit = 64 * 1024;
constexpr int DefaultReassemblyMs = 1000;
constexpr int DefaultLoginReplyMs = 5000;
constexpr int DefaultAnswerMs = 30 * 1000;
constexpr int DefaultKeepAliveMs = 5 * 60 * 1000;

QString text(const QByteArray &bytes)
{
    return Ansi::toText(bytes);
}

bool headersComplete(const QByteArray &reply)
{
    // Bare LF line ends count as well as CR LF.
    return reply.contains("\r\n\r\n") || reply.contains("\n\n");
}

// The reply's first line, when it is an HTTP status line; its code goes to *code.
QByteArray statusLine(const QByteArray &reply, int *code)
{
    // Without a newline, left(-1) takes the whole reply as the line.
    QByteArray line = reply.left(reply.indexOf('\n'));
    if (line.endsWith('\r'))
        line.chop(1);
    const QList<QByteArray> parts = line.split(' ');
    // "HTTP/1.1 403 Forbidden" gives code 403 and the line. "HTTP/1.1 4x3" fails the number check
    // and a code below 100 is rejected; either gives an empty result. The line is cut to 200
    // bytes.
    if (parts.size() < 2 || !parts[0].startsWith("HTTP/") || parts[1].size() != 3)
        return QByteArray();
    bool ok = false;
    *code = parts[1].toInt(&ok);
    return ok && *code >= 100 ? line.left(200) : QByteArray();
}

// A complete reply that turns the credentials down: a refusal, or a success without cookies.
bool refusesCredentials(int code)
{
    // A 2xx code counts as a refusal because this is asked only once the reply has yielded no
    // usable cookies.
    return code == 401 || code == 403 || (code >= 200 && code < 300);
}

} // namespace

const QString WSock::BuiltInLoginHost = QStringLiteral("localhost");
const QString WSock::BuiltInChatHost = QStringLiteral("localhost");
const QString WSock::NotConnectedText = QStringLiteral("Winsock control not connected.");
const QString WSock::LoginTimeoutText = QStringLiteral("The login server did not answer in time.");
const QString WSock::ChatTimeoutText = QStringLiteral("The chat server did not answer in time.");
const QString WSock::LoginCutText
    = QStringLiteral("The login server's reply broke off before it was complete.");

bool WSock::isTemporary(ErrorKind kind)
{
    // These are the kinds a later attempt may get past; every other kind returns false.
    switch (kind) {
    case ErrorKind::LoginUnavailable:
    case ErrorKind::LoginCut:
    case ErrorKind::ConnectFailed:
    case ErrorKind::NoAnswer:
        return true;
    default:
        return false;
    }
}

QString WSock::connectFailedText(
    bool chatLeg, const QString &host, quint16 port, const QString &reason)
{
    // A host containing a colon is an IPv6 literal and is bracketed, so "::1" with port 5050 gives
    // "[::1]:5050".
    const QString where = host.contains(QLatin1Char(':'))
        ? QStringLiteral("[%1]:%2").arg(host).arg(port)
        : QStringLiteral("%1:%2").arg(host).arg(port);
    return QStringLiteral("Cannot connect to the %1 server at %2: %3.")
        .arg(chatLeg ? QStringLiteral("chat") : QStringLiteral("login"), where, reason);
}

QString WSock::loginUnavailableText(const QString &statusLine)
{
    if (statusLine.isEmpty())
        return QStringLiteral("The login server's reply holds neither cookies nor a status.");
    return QStringLiteral("The login server cannot log in now (%1).").arg(statusLine);
}

WSock::WSock(QObject *parent)
    : QObject(parent)
    , m_socket(new QTcpSocket(this))
    , m_reassemblyTimer(new QTimer(this))
    , m_loginReplyTimer(new QTimer(this))
    , m_answerTimer(new QTimer(this))
    , m_keepAliveTimer(new QTimer(this))
    , m_serverLogin(BuiltInLoginHost)
    , m_serverChat(BuiltInChatHost)
{
    // All four timers are single-shot. Whoever starts them restarts them, as send does for the
    // keep-alive.
    m_reassemblyTimer->setSingleShot(true);
    m_reassemblyTimer->setInterval(DefaultReassemblyMs);
    m_loginReplyTimer->setSingleShot(true);
    m_loginReplyTimer->setInterval(DefaultLoginReplyMs);
    m_answerTimer->setSingleShot(true);
    m_answerTimer->setInterval(DefaultAnswerMs);
    m_keepAliveTimer->setSingleShot(true);
    m_keepAliveTimer->setInterval(DefaultKeepAliveMs);

    connect(m_socket, &QTcpSocket::connected, this, &WSock::onSocketConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &WSock::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &WSock::onPeerClosed);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &WSock::onSocketError);
    // When no more bytes arrive in time, the partial packet the assembler holds is dispatched as
    // it is.
    connect(
        m_reassemblyTimer, &QTimer::timeout, this, [this] { dispatchAll(m_assembler.flush()); });
    connect(m_loginReplyTimer, &QTimer::timeout, this, &WSock::finishLoginReply);
    connect(m_answerTimer, &QTimer::timeout, this, &WSock::onAnswerTimeout);
    // The timeout may come after the stage changed or the socket closed, so both are checked
    // before pinging.
    connect(m_keepAliveTimer, &QTimer::timeout, this, [this] {
        if (m_stage == Stage::Online && isConnected())
            ychtPing();
    });
}

WSock::~WSock()
{
    closeQuietly();
}

void WSock::setServer_Login(const QString &server)
{
    m_serverLogin = server;
    // Only the first login server fills the Host header; a header that is already set is kept.
    if (m_hostHeader.isEmpty())
        m_hostHeader = Ansi::toBytes(server.trimmed());
}

bool WSock::isConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

QString WSock::LoginCookies() const
{
    return text(m_loginCookies);
}

void WSock::setReassemblyTimeout(int ms)
{
    m_reassemblyTimer->setInterval(ms);
}

void WSock::setLoginReplyTimeout(int ms)
{
    m_loginReplyTimer->setInterval(ms);
}

void WSock::setAnswerTimeout(int ms)
{
    m_answerTimer->setInterval(ms);
}

void WSock::setKeepAliveInterval(int ms)
{
    m_keepAliveTimer->setInterval(ms);
    // An interval of 0 or less turns pings off.
    if (ms <= 0)
        m_keepAliveTimer->stop();
    else if (m_stage == Stage::Online)
        m_keepAliveTimer->start();
}

void WSock::setStage(Stage stage)
{
    m_stage = stage;
    // Pings keep a session alive, so they run while online only.
    if (stage != Stage::Online)
        m_keepAliveTimer->stop();
    else if (m_keepAliveTimer->interval() > 0)
        m_keepAliveTimer->start();
}

// Closes the socket without the peer-close event: the control's own closes raise nothing.
void WSock::closeQuietly()
{
    // The timers stop first, so no timeout acts on the socket being closed.
    m_reassemblyTimer->stop();
    m_loginReplyTimer->stop();
    m_answerTimer->stop();
    setStage(Stage::Closed);
    m_assembler.clear();
    m_loginReply.clear();
    // With the socket's signals blocked, abort reaches neither onPeerClosed nor onSocketError. The
    // previous blocking state is restored afterwards.
    const bool wasBlocked = m_socket->blockSignals(true);
    m_socket->abort();
    m_socket->blockSignals(wasBlocked);
}

void WSock::connectTo(const QString &server, quint16 defaultPort)
{
    // m_target is kept for the text of a failed connect.
    m_target = Ycht::ParseHostPort(server, defaultPort);
    // Until this leg connects, onSocketError reports its errors.
    m_legConnected = false;
    m_socket->connectToHost(m_target.host, m_target.port);
}

void WSock::ychtConnect()
{
    // Raising the attempt makes any code still running for an earlier attempt stop after its
    // signal.
    ++m_attempt;
    // Cookies from an earlier session are never reused on the chat leg.
    m_loginCookies.clear();
    closeQuietly();
    setStage(Stage::LoginLeg);
    // Before the connect: a connection that fails at once stops it again.
    m_answerTimer->start();
    connectTo(m_serverLogin, Ycht::DefaultLoginPort);
}

void WSock::ychtClose()
{
    ++m_attempt;
    closeQuietly();
    // Connected(false) is emitted even when nothing was connected.
    Q_EMIT Connected(false);
}

bool WSock::RequireConnected()
{
    if (isConnected())
        return true;
    raiseError(NotConnectedText, ErrorKind::NotConnected);
    return false;
}

bool WSock::raiseError(const QString &strError, ErrorKind kind)
{
    QPointer<WSock> self(this);
    const quint64 attempt = m_attempt;
    m_lastErrorKind = kind;
    Q_EMIT Error(strError);
    // True only if no Error handler destroyed the control or started or closed a connection,
    // meaning the caller may still close its own leg.
    return self && m_attempt == attempt;
}

void WSock::send(quint8 type, const QByteArray &payload)
{
    if (!RequireConnected())
        return;
    m_socket->write(Ycht::BuildPacket(type, payload));
    // Each packet sent while online restarts the keep-alive, so a ping goes out only after a full
    // quiet interval.
    if (m_stage == Stage::Online && m_keepAliveTimer->interval() > 0)
        m_keepAliveTimer->start();
}

void WSock::ychtJoinRoom(const QString &strRoomName)
{
    send(TypeCommand, "join " + Ansi::toBytes(strRoomName));
}

void WSock::ychtSendMessage(const QString &strMsg)
{
    // The joined room and the text are joined by a 0x01 byte.
    send(TypeMessage, Ansi::toBytes(m_joinedRoom) + '\x01' + Ansi::toBytes(strMsg));
}

void WSock::ychtSendPrivateMessage(const QString &strUser, const QString &strMsg)
{
    send(TypeCommand, "tell " + Ansi::toBytes(strUser) + ' ' + Ansi::toBytes(strMsg));
}

void WSock::ychtSendInvite(const QString &strUser)
{
    send(TypeCommand, "invite " + Ansi::toBytes(strUser));
}

void WSock::ychtGotoUser(const QString &strUser)
{
    send(TypeCommand, "goto " + Ansi::toBytes(strUser));
}

void WSock::ychtSendEmote(const QString &strMsg)
{
    send(TypeEmote, Ansi::toBytes(m_joinedRoom) + '\x01' + Ansi::toBytes(strMsg));
}

void WSock::ychtPing()
{
    send(TypePing, QByteArray());
}

void WSock::onSocketConnected()
{
    m_legConnected = true;
    const QByteArray user = Ansi::toBytes(m_username);
    // The login leg sends the HTTP request with the credentials. The chat leg sends the login
    // packet with the first leg's cookies.
    if (m_stage == Stage::LoginLeg) {
        const QByteArray host
            = m_hostHeader.isEmpty() ? Ansi::toBytes(BuiltInLoginHost) : m_hostHeader;
        m_socket->write(Ycht::BuildLoginRequest(user, Ansi::toBytes(m_password), host));
    } else {
        m_socket->write(Ycht::BuildLoginPacket(user, m_loginCookies));
    }
}

void WSock::onReadyRead()
{
    const QByteArray arrival = m_socket->readAll();
    if (arrival.isEmpty())
        return;
    if (m_stage != Stage::LoginLeg) {
        SplitArrival(arrival);
        return;
    }
    // The login reply may come in several reads; take it once its headers are complete.
    m_loginReply += arrival;
    // The reply timer starts at the first partial read and is not restarted by later reads, so the
    // whole reply has to arrive within one interval.
    if (headersComplete(m_loginReply) || m_loginReply.size() >= LoginReplyLimit)
        finishLoginReply();
    else if (!m_loginReplyTimer->isActive())
        m_loginReplyTimer->start();
}

void WSock::finishLoginReply()
{
    m_loginReplyTimer->stop();
    const QByteArray reply = m_loginReply.left(LoginReplyLimit);
    const QByteArray cookies = Ycht::ExtractCookies(reply);
    m_loginReply.clear();
    m_loginCookies = cookies;
    // Sorted as cut when the headers never ended, as unavailable when there is no status or a code
    // such as 503, and as refused for 401, 403 or 2xx.
    if (cookies == Ycht::InvalidCookies) {
        // Only a reply that came in full and turned the credentials down is a refusal; one
        // that broke off, or a server that cannot log anybody in now, may do better later.
        int code = 0;
        const QByteArray status = statusLine(reply, &code);
        QString why = LoginFailedText;
        ErrorKind kind = ErrorKind::LoginRefused;
        if (!headersComplete(reply)) {
            why = LoginCutText;
            kind = ErrorKind::LoginCut;
        } else if (status.isEmpty() || !refusesCredentials(code)) {
            why = loginUnavailableText(text(status));
            kind = ErrorKind::LoginUnavailable;
        }
        // A handler that started a new login owns the socket now.
        if (raiseError(why, kind))
            closeQuietly();
        return;
    }
    // The login leg closes quietly and the answer timer restarts to cover the chat leg until the
    // server's login packet arrives.
    closeQuietly();
    setStage(Stage::ChatLeg);
    m_answerTimer->start();
    connectTo(m_serverChat, Ycht::DefaultChatPort);
}

void WSock::onAnswerTimeout()
{
    // The stage tells which server failed to answer.
    const QString &why = m_stage == Stage::LoginLeg ? LoginTimeoutText : ChatTimeoutText;
    // A handler that started a new login owns the socket now.
    if (raiseError(why, ErrorKind::NoAnswer))
        closeQuietly();
}

void WSock::onSocketError()
{
    // Errors of a connected socket end in its close, which is reported as such.
    if (m_legConnected || m_socket->error() == QAbstractSocket::RemoteHostClosedError)
        return;
    const QString why = connectFailedText(
        m_stage != Stage::LoginLeg, m_target.host, m_target.port, m_socket->errorString());
    if (raiseError(why, ErrorKind::ConnectFailed))
        closeQuietly();
}

void WSock::onPeerClosed()
{
    // The close is the answer: it is reported, not waited for any longer.
    m_answerTimer->stop();
    const bool loginLeg = m_stage == Stage::LoginLeg;
    // On the chat leg the stage drops from Online so that pings stop.
    if (!loginLeg)
        setStage(Stage::ChatLeg);
    // Takes the bytes that arrived together with the close.
    const QByteArray rest = m_socket->readAll();
    if (loginLeg) {
        m_loginReply += rest;
        // A login reply ended by the close is finished now. An empty reply falls through to a
        // plain Connected(false).
        if (!m_loginReply.isEmpty()) {
            finishLoginReply();
            return;
        }
    } else {
        // Handlers may start a new login or destroy the control while the last bytes go out.
        QPointer<WSock> self(this);
        const quint64 attempt = m_attempt;
        if (!rest.isEmpty())
            SplitArrival(rest);
        if (!self || m_attempt != attempt)
            return;
        // No more data can come: a held packet goes out as it stands.
        m_reassemblyTimer->stop();
        dispatchAll(m_assembler.flush());
        if (!self || m_attempt != attempt)
            return;
    }
    setStage(Stage::Closed);
    Q_EMIT Connected(false);
}

void WSock::SplitArrival(const QByteArray &arrival)
{
    const QList<Ycht::Packet> packets = m_assembler.feed(arrival);
    // Each arrival that leaves a partial packet restarts the reassembly timer; a complete arrival
    // stops it.
    if (m_assembler.isHolding())
        m_reassemblyTimer->start();
    else
        m_reassemblyTimer->stop();
    dispatchAll(packets);
}

void WSock::dispatchAll(const QList<Ycht::Packet> &packets)
{
    // A handler may destroy the control; nothing may touch it after that.
    QPointer<WSock> self(this);
    for (const Ycht::Packet &p : packets) {
        DispatchPacket(p.payload, p.type);
        if (!self)
            return;
    }
}

void WSock::DispatchPacket(const QByteArray &payload, quint8 type)
{
    const QList<QByteArray> f = Ycht::SplitFields(payload);
    // A payload with no fields is ignored.
    if (f.isEmpty())
        return;
    const qsizetype n = f.size();
    // A first field equal to DangerText is raised as an error whatever the packet's type.
    if (text(f[0]) == DangerText) {
        raiseError(text(f[0]), ErrorKind::ServerText);
        return;
    }
    switch (type) {
    case TypeLogin:
        m_answerTimer->stop();
        // The server's login packet ends the wait for an answer, and setStage starts the
        // keep-alive.
        setStage(Stage::Online);
        Q_EMIT Connected(true);
        break;
    case TypeLogout:
    case TypeServerLogout:
        m_answerTimer->stop();
        // The stage falls back to ChatLeg, the server's text is raised, and Connected(false)
        // follows unless a handler destroyed the control.
        setStage(Stage::ChatLeg);
        {
            QPointer<WSock> self(this);
            raiseError(text(f[0]), ErrorKind::ServerText);
            if (self)
                Q_EMIT Connected(false);
        }
        break;
    case TypeJoin:
        dispatchJoin(f);
        break;
    case TypeLeave:
        if (n > 1)
            Q_EMIT UserLeft(text(f[1]));
        break;
    case TypeInvite:
        // An invite is reported only when its first field lacks InvitedText in any letter case and
        // it has at least three fields.
        if (!text(f[0]).contains(InvitedText, Qt::CaseInsensitive) && n > 2)
            Q_EMIT ReceivedInvite(text(f[1]), text(f[2]));
        break;
    case TypeMessage:
        if (n > 2)
            Q_EMIT ReceivedMessage(text(f[1]), text(f[2]));
        break;
    case TypeEmote:
        if (n > 2)
            Q_EMIT ReceivedEmote(text(f[1]), text(f[2]));
        break;
    case TypePrivateMessage:
        // The sender is in field 0 and the text in field 2.
        if (n > 2)
            Q_EMIT ReceivedPrivateMessage(text(f[0]), text(f[2]));
        break;
    case TypeAway:
        Q_EMIT Away(text(f[0]));
        break;
    case TypeFriendStatus:
        dispatchFriendStatus(f);
        break;
    case TypeEmail:
        Q_EMIT ReceivedEmail(text(f[0]));
        break;
    default:
        raiseError(QStringLiteral("Unhandled packet. Report this number (") + QString::number(type)
                + QStringLiteral(") and possibly what the purpose of it is and i'll implement it."),
            ErrorKind::ServerText);
        break;
    }
}

void WSock::dispatchJoin(const QList<QByteArray> &f)
{
    if (text(f[JoinRoomField]) == RoomFullText) {
        raiseError(text(f[JoinRoomField]), ErrorKind::ServerText);
        return;
    }
    if (f.size() <= JoinUserListField)
        return;
    // The own join is the one whose user list names the login user: a whole entry, in any
    // letter case. A name that merely holds it, or a room name, does not count.
    QStringList entered;
    bool own = false;
    for (QByteArray entry : userListNames(f[JoinUserListField])) {
        // Whether an entry is reported is decided by its length before " \x01" is removed. An
        // entry of one byte or less can still mark the own join but is not announced.
        const bool reported = entry.size() > 1;
        entry.replace(QByteArrayView(" \x01", 2), QByteArrayView());
        const QString user = text(entry);
        // The whole cleaned entry must match the login user, ignoring letter case.
        if (!m_username.isEmpty() && user.compare(m_username, Qt::CaseInsensitive) == 0)
            own = true;
        if (reported)
            entered.append(user);
    }
    QPointer<WSock> self(this);
    // RoomJoined comes before the UserEntered signals, and each emit checks that the control still
    // exists.
    if (own) {
        m_joinedRoom = text(f[JoinRoomField]);
        Q_EMIT RoomJoined(m_joinedRoom, text(f[JoinTopicField]));
        if (!self)
            return;
    }
    for (const QString &user : std::as_const(entered)) {
        Q_EMIT UserEntered(user);
        if (!self)
            return;
    }
}

void WSock::dispatchFriendStatus(const QList<QByteArray> &f)
{
    QPointer<WSock> self(this);
    // Fields come in threes (kind, name, state). Kind "3" ends the list, kinds other than "0" and
    // "1" are skipped, and an incomplete triple ends it too.
    for (qsizetype i = 0; i < f.size(); i += 3) {
        const QByteArray &kind = f[i];
        if (kind == "3")
            return;
        if (kind != "0" && kind != "1")
            continue;
        if (i + 2 >= f.size())
            return;
        const QByteArray &state = f[i + 2];
        const bool kindZero = kind == "0";
        int status = -1;
        // Kind "1" with state "2" gives status 4, and kind "0" with state "4" gives 3.
        if (state == "1")
            status = kindZero ? 1 : 0;
        else if (state == "2")
            status = kindZero ? 5 : 4;
        else if (state == "4")
            status = kindZero ? 3 : 2;
        // Any other state is skipped without a signal.
        if (status < 0)
            continue;
        Q_EMIT FriendStatus(text(f[i + 1]), status);
        if (!self)
            return;
    }
}
