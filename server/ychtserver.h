#pragma once

#include "server/serversettings.h"
#include "server/tokenstore.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

class QTcpServer;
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

    QString m_name;
    QString m_key;
    ChatRoom *m_room = nullptr;
    bool m_local = false;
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

Q_SIGNALS:
    // One line per connection, login, join, leave and disconnection; never a password or token.
    void logLine(const QString &line);

private:
    enum class Farewell { Abort, Graceful };

    void onLoginConnection();
    void onChatConnection();
    void readLoginRequest(LoginConnection *c);
    void closeLogin(LoginConnection *c, const QByteArray &reply, const QString &why);
    void readSession(ServerSession *s);
    bool admit(ServerSession *s);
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

    ServerSettings m_settings;
    QTcpServer *m_loginServer;
    QTcpServer *m_chatServer;
    TokenStore m_tokens;
    QElapsedTimer m_clock;
    QHash<QString, QString> m_topics;
    QHash<QString, ChatMember *> m_users;
    QHash<QString, ChatRoom *> m_rooms;
    QSet<ServerSession *> m_sessions;
    QSet<LoginConnection *> m_logins;
};
