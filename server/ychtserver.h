#pragma once

#include "server/chatworld.h"
#include "server/serverlog.h"
#include "server/serversettings.h"
#include "server/tokenstore.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <memory>

class ConnectionListener;
class QTcpSocket;
class QTimer;
class ServerLoad;
class ServerSession;
class LoginConnection;

// The chat server's network front: the HTTP login leg on one port, the YCHT chat leg on another,
// with their connection limits, memory budgets, deadlines, sessions and flood control. What the
// members say and do is its ChatWorld's business; a session is a member of it once logged in.
class YchtServer : public QObject
{
    Q_OBJECT

public:
    explicit YchtServer(const ServerSettings &settings, QObject *parent = nullptr);
    ~YchtServer() override;

    bool listen(QString *error);
    QHostAddress loginAddress() const;
    quint16 loginPort() const;
    QHostAddress chatAddress() const;
    quint16 chatPort() const;
    const ServerSettings &settings() const { return m_settings; }

    // The chat behind the network front: rooms, members, topics, what packets do.
    ChatWorld &world() { return m_world; }
    const ChatWorld &world() const { return m_world; }
    bool isOnline(const QString &user) const { return m_world.isOnline(user); }
    QString roomOf(const QString &user) const { return m_world.roomOf(user); }
    QStringList roomMembers(const QString &room) const { return m_world.roomMembers(room); }
    int roomCount() const { return m_world.roomCount(); }
    // Open connections on both legs.
    int connectionCount() const { return int(m_sessions.size() + m_logins.size()); }
    // Connections that hold a descriptor, those still closing included; what the limits count.
    int descriptorCount() const;
    // The limit of connections in all: the one set, or less when no more descriptors are left
    // for connections (known once listening).
    int maxConnections() const;
    // Memory held for packets begun and not finished, and bytes of packets queued for clients,
    // all connections together.
    qint64 unfinishedBytes() const;
    qint64 backlogBytes() const;

Q_SIGNALS:
    // One line per connection, login, join, leave and disconnection; never a password or token.
    // Repeated events are summarised, and characters that are not printable come escaped.
    void logLine(const QString &line);

private:
    enum class Farewell { Abort, Graceful };

    void onLoginConnection(qintptr descriptor, const QHostAddress &peer, quint16 port);
    void onChatConnection(qintptr descriptor, const QHostAddress &peer, quint16 port);
    void onAcceptFailed(const QString &leg, const QString &why);
    // The socket of an accepted connection within the limits; nothing (and the descriptor
    // closed) beyond them.
    QTcpSocket *takeConnection(qintptr descriptor, const QHostAddress &peer, quint16 port,
        const QString &leg, QHostAddress *key);
    void sweep();
    void ensureSweeping();
    void enforceUnfinishedBudget();
    void enforceBacklogBudget(qint64 now);
    void noteEnded(qint64 freedBytes);
    void readLoginRequest(LoginConnection *c);
    void closeLogin(LoginConnection *c, const QByteArray &reply, const QString &why);
    void readSession(ServerSession *s);
    bool admit(ServerSession *s, qint64 now);
    void endSession(ServerSession *s, const QString &why, const QByteArray &farewell);

    void handleChatLogin(ServerSession *s, const QByteArray &payload);
    void log(const QString &line);
    // Whether a line may go to the log now; if so, the summary of those left out goes first
    // (summary's %1: their count, %2: the name).
    bool logAllowed(LogThrottle &throttle, const QString &summary, const QString &name = QString());
    void logLeftOut(LogThrottle &throttle, const QString &summary, const QString &name = QString());
    void logConnection(const QString &line);
    void logUser(const QString &line);

    ServerSettings m_settings;
    std::shared_ptr<ServerLoad> m_load;
    ConnectionListener *m_loginServer;
    ConnectionListener *m_chatServer;
    QTimer *m_sweepTimer;
    TokenStore m_tokens;
    ChatWorld m_world;
    // The steady clock the connections share.
    const ServerLoad &m_clockSource;
    // Lines about connections before a login, and about logins and disconnections of users.
    LogThrottle m_connectionLog;
    LogThrottle m_userLog;
    LogThrottle m_refusedLog;
    LogThrottle m_acceptLog;
    qint64 m_lastSweepMs = -1;
    qint64 m_lastTrimMs = 0;
    qint64 m_lastEndMs = 0;
    int m_endedSinceTrim = 0;
    qint64 m_freedSinceTrim = 0;
    int m_trimsAfterBurst = 0;
    QSet<ServerSession *> m_sessions;
    QSet<LoginConnection *> m_logins;
};
