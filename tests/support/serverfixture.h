#pragma once

#include "chat/wsock.h"
#include "core/ansi.h"
#include "server/serverwire.h"
#include "server/ychtserver.h"
#include "ycht/ychtcodec.h"
#include "ycht/ychtlogin.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>

// A server on free loopback ports, with values small enough for tests.
inline ServerSettings testSettings()
{
    ServerSettings s;
    s.listenAddress = QHostAddress(QHostAddress::LocalHost);
    s.loginPort = 0;
    s.chatPort = 0;
    s.floodLimit = 0;
    s.loginTimeoutMs = 5000;
    return s;
}

// A server listening as the settings say, or nothing, with the reason in `error` when given.
inline std::unique_ptr<YchtServer> startServer(
    const ServerSettings &settings = testSettings(), QString *error = nullptr)
{
    auto server = std::make_unique<YchtServer>(settings);
    QString reason;
    if (!server->listen(&reason)) {
        if (error)
            *error = reason;
        return nullptr;
    }
    return server;
}

inline QString hostPort(quint16 port)
{
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

inline std::unique_ptr<WSock> newClient(const YchtServer &server, const QString &user,
    const QString &password = QStringLiteral("secret"))
{
    auto client = std::make_unique<WSock>();
    client->setServer_Login(hostPort(server.loginPort()));
    client->setServer_Chat(hostPort(server.chatPort()));
    client->setLogin_Username(user);
    client->setLogin_Password(password);
    return client;
}

// A client that has logged in, or nothing.
inline std::unique_ptr<WSock> loggedIn(const YchtServer &server, const QString &user,
    const QString &password = QStringLiteral("secret"))
{
    auto client = newClient(server, user, password);
    QSignalSpy connected(client.get(), &WSock::Connected);
    client->ychtConnect();
    if (!connected.wait(10000) || connected.constFirst().constFirst() != true)
        return nullptr;
    return client;
}

inline bool joined(WSock *client, const QString &room)
{
    QSignalSpy spy(client, &WSock::RoomJoined);
    client->ychtJoinRoom(room);
    return spy.wait(10000) && spy.constFirst().constFirst().toString() == room;
}

// A client that has logged in and joined the room, or nothing.
inline std::unique_ptr<WSock> inRoom(const YchtServer &server, const QString &user,
    const QString &room, const QString &password = QStringLiteral("secret"))
{
    auto client = loggedIn(server, user, password);
    if (!client || !joined(client.get(), room))
        return nullptr;
    return client;
}

// Everything the server sent the client before this has arrived once it returns true.
inline bool roundTrip(WSock *client, const QString &self)
{
    static int counter = 0;
    const QString mark = QStringLiteral("sync %1").arg(++counter);
    QSignalSpy spy(client, &WSock::ReceivedPrivateMessage);
    client->ychtSendPrivateMessage(self, mark);
    return QTest::qWaitFor(
        [&] {
            for (const QList<QVariant> &args : spy) {
                if (args.at(1).toString() == mark)
                    return true;
            }
            return false;
        },
        10000);
}

// Whether a message one member sends into the room reaches the other.
inline bool hears(WSock *from, WSock *to, const QString &text, int timeoutMs = 10000)
{
    QSignalSpy heard(to, &WSock::ReceivedMessage);
    from->ychtSendMessage(text);
    return QTest::qWaitFor(
        [&] {
            for (const QList<QVariant> &args : heard) {
                if (args.at(1).toString() == text)
                    return true;
            }
            return false;
        },
        timeoutMs);
}

// A YCHT connection driven byte by byte, collecting whatever the server sends.
class RawClient : public QObject
{
public:
    explicit RawClient(quint16 port)
    {
        connect(&socket, &QTcpSocket::readyRead, this,
            [this] { packets += assembler.feed(socket.readAll()); });
        connect(&socket, &QTcpSocket::disconnected, this, [this] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }

    bool waitConnected()
    {
        return QTest::qWaitFor(
            [this] { return socket.state() == QAbstractSocket::ConnectedState; }, 10000);
    }
    bool waitClosed()
    {
        return QTest::qWaitFor([this] { return closed; }, 10000);
    }
    bool waitPackets(int n)
    {
        return QTest::qWaitFor([this, n] { return packets.size() >= n; }, 10000);
    }
    void send(quint8 type, const QByteArray &payload)
    {
        socket.write(Ycht::BuildLongPacket(type, payload));
    }

    QTcpSocket socket;
    Ycht::PacketAssembler assembler;
    QList<Ycht::Packet> packets;
    bool closed = false;
};

// The whole HTTP reply to a login request.
inline QByteArray httpLogin(quint16 port, const QByteArray &user, const QByteArray &password)
{
    QTcpSocket socket;
    QByteArray reply;
    bool closed = false;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { reply += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] { closed = true; });
    QObject::connect(&socket, &QTcpSocket::connected,
        [&] { socket.write(Ycht::BuildLoginRequest(user, password, "localhost")); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    (void)QTest::qWaitFor([&] { return closed; }, 10000);
    return reply;
}

// A raw connection that has logged in as the user, or one that has not (check closed/packets).
inline std::unique_ptr<RawClient> rawLoggedIn(const YchtServer &server, const QByteArray &user)
{
    const QByteArray cookies = Ycht::ExtractCookies(httpLogin(server.loginPort(), user, "secret"));
    auto raw = std::make_unique<RawClient>(server.chatPort());
    if (!raw->waitConnected())
        return nullptr;
    raw->socket.write(Ycht::BuildLoginPacket(user, cookies));
    if (!raw->waitPackets(1) || raw->packets.constFirst().type != Ycht::TypeLogin)
        return nullptr;
    raw->packets.clear();
    return raw;
}
