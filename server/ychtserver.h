#pragma once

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
struct ChatRoom;

// Someone in the chat: a client on a socket, or a chatter living inside the server.
class ChatMember
{
public:
    virtual ~ChatMember() = default;

    QString name() const { return m_name; }
    // Empty while in no room.
    QString roomName() const;

protected:
    // One whole packet, as a client receives it. Must not call back into the server at once:
    // the server hands one packet to a whole room from a single loop.
    virtual void deliver(const QByteArray &packet) = 0;

private:
    friend class YchtServer;

    // Joins and leaves of one member reach the log at this pace at most.
    static constexpr int RoomLogLines = 20;
    static constexpr int RoomLogWindowMs = 60 * 1000;

    QString m_name;
    QString m_key;
    ChatRoom *m_room = nullptr;
    bool m_local = false;
    LogThrottle m_roomLog { RoomLogLines, RoomLogWindowMs };
};

// The chat server: the HTTP login leg on one port, the YCHT chat leg on another.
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

    // A member without socket or login (a simulated chatter). Fails when the name is invalid or
    // taken. The member stays the caller's; remove it before destroying it.
    bool addLocalMember(ChatMember *member, const QString &name);
    void removeLocalMember(ChatMember *member);
    // A packet from a member, handled as if it had come over a socket.
    void submit(ChatMember *member, quint8 type, const QByteArray &payload);

    bool isOnline(const QString &user) const;
    bool isLocalMember(const QString &user) const;
    QString roomOf(const QString &user) const;
    // Members of the room in the order they entered.
    QStringList roomMembers(const QString &room) const;
    int roomCount() const { return int(m_rooms.size()); }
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
    void handlePacket(ChatMember *m, quint8 type, const QByteArray &payload);
    void handleRoomText(ChatMember *m, quint8 type, const QByteArray &payload);
    void handleCommand(ChatMember *m, const QByteArray &payload);
    void join(ChatMember *m, const QString &room);
    void tell(ChatMember *m, const QByteArray &args);
    void invite(ChatMember *m, const QByteArray &args);
    void gotoUser(ChatMember *m, const QByteArray &args);
    void leaveRoom(ChatMember *m);
    void unregister(ChatMember *m);
    void notice(ChatMember *m, const QString &text);
    ChatMember *findUser(const QByteArray &name) const;
    void log(const QString &line);
    // Whether a line may go to the log now; if so, the summary of those left out goes first
    // (summary's %1: their count, %2: the name).
    bool logAllowed(LogThrottle &throttle, const QString &summary, const QString &name = QString());
    void logLeftOut(LogThrottle &throttle, const QString &summary, const QString &name = QString());
    void logConnection(const QString &line);
    void logUser(const QString &line);
    void logRoom(ChatMember *m, const QString &line);

    ServerSettings m_settings;
    std::shared_ptr<ServerLoad> m_load;
    ConnectionListener *m_loginServer;
    ConnectionListener *m_chatServer;
    QTimer *m_sweepTimer;
    TokenStore m_tokens;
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
    QHash<QString, QString> m_topics;
    QHash<QString, ChatMember *> m_users;
    QHash<QString, ChatRoom *> m_rooms;
    QSet<ServerSession *> m_sessions;
    QSet<LoginConnection *> m_logins;
};
