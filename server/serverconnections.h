#pragma once

#include "core/tokenbucket.h"
#include "server/chatworld.h"
#include "server/serverlog.h"
#include "server/ychtstream.h"

#include <QHostAddress>
#include <QObject>

#include <memory>

class QTcpSocket;
class QTimer;
class ServerLoad;
struct ServerSettings;

// One connection on the chat leg: its socket, its reader, its deadlines and flood bucket, and
// what it holds of the server's budgets. Once logged in it is a member of the chat world.
class ServerSession : public QObject, public ChatWorld::Member
{
    Q_OBJECT

public:
    enum class State { AwaitingLogin, Online, Closing };

    // Before the login only the login packet counts: a name and two cookies, a few hundred
    // bytes.
    static constexpr quint32 MaxLoginPayload = 1024;
    // One flood line per member in this time.
    static constexpr int FloodLogWindowMs = 60 * 1000;

    ServerSession(QTcpSocket *s, std::shared_ptr<ServerLoad> load, const QHostAddress &key,
        const ServerSettings &settings, qint64 now, QObject *parent);
    ~ServerSession() override;

    void deliver(const QByteArray &packet) override;

    // Brings the shared totals up to what this connection holds now.
    void countBacklog();
    void countUnfinished();
    qint64 countedBacklog() const { return m_countedBacklog; }
    qint64 countedUnfinished() const { return m_countedUnfinished; }

    QTcpSocket *socket;
    YchtStreamReader reader;
    QTimer *loginTimer;
    QString peer;
    QHostAddress addressKey;
    State state = State::AwaitingLogin;
    // When the packet in progress began (-1: none), and when the last one was complete.
    qint64 packetStartedMs = -1;
    qint64 lastPacketMs;
    TokenBucket flood;
    qint64 floodWarnedMs = -1;
    // When its queue last moved to the client, or began.
    qint64 lastDrainedMs;
    LogThrottle floodLog { 1, FloodLogWindowMs };

Q_SIGNALS:
    // Queued to the server: the member may not leave in the middle of a room's delivery.
    void backlogExceeded();

private:
    std::shared_ptr<ServerLoad> m_load;
    qint64 m_backlogLimit;
    qint64 m_countedBacklog = 0;
    qint64 m_countedUnfinished = 0;
    bool m_backlogSignalled = false;
};

// One connection on the HTTP login leg.
class LoginConnection : public QObject
{
    Q_OBJECT

public:
    LoginConnection(
        QTcpSocket *s, std::shared_ptr<ServerLoad> load, const QHostAddress &key, QObject *parent);
    ~LoginConnection() override;

    QTcpSocket *socket;
    QTimer *timer;
    QString peer;
    QByteArray head;
    bool answered = false;

private:
    std::shared_ptr<ServerLoad> m_load;
    QHostAddress m_addressKey;
};

// An address as the log shows it, IPv6 in brackets.
QString hostOf(const QHostAddress &address);
