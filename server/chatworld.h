#pragma once

#include "server/serverlog.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

struct ChatRoom;

// The chat itself: who is online, the rooms with their members in the order they entered and
// their topics, and what a member's packets do (room texts, join, tell, invite, goto). It knows
// no sockets and no timers: members hand it packets and receive whole packets through deliver().
// Names of users and rooms are compared as nameKey() compares them (letter case ignored).
class ChatWorld : public QObject
{
    Q_OBJECT

public:
    // Someone in the chat: a client on a socket, or a chatter living inside the server.
    class Member
    {
    public:
        virtual ~Member() = default;

        QString name() const { return m_name; }
        // Empty while in no room.
        QString roomName() const;
        // A member inside the server (a simulated chatter), not a client.
        bool isLocal() const { return m_local; }

    protected:
        friend class ChatWorld;

        // One whole packet, as a client receives it. Must not call back into the world at
        // once: the world hands one packet to a whole room from a single loop.
        virtual void deliver(const QByteArray &packet) = 0;

    private:
        // Joins and leaves of one member reach the log at this pace at most.
        static constexpr int RoomLogLines = 20;
        static constexpr int RoomLogWindowMs = 60 * 1000;

        QString m_name;
        QString m_key;
        ChatRoom *m_room = nullptr;
        bool m_local = false;
        LogThrottle m_roomLog { RoomLogLines, RoomLogWindowMs };
    };

    struct Rules
    {
        int roomCapacity = 50;
        // Room name (any letter case) to topic.
        QHash<QString, QString> topics;
        // Names a member inside the server may not take (those of the accounts), by nameKey().
        std::function<bool(const QString &key)> reserved;
    };
    // Milliseconds on a steady clock; lines for the log, as they are (not escaped).
    using Clock = std::function<qint64()>;
    using Log = std::function<void(const QString &line)>;

    ChatWorld(const Rules &rules, Clock clock, Log log, QObject *parent = nullptr);
    // Members kept by others forget their rooms.
    ~ChatWorld() override;

    // A member inside the server: fails when the name is invalid, taken or reserved. The member
    // stays the caller's; remove it before destroying it.
    bool addLocalMember(Member *member, const QString &name);
    // A client whose login was accepted under a valid name that nobody holds (see member()).
    void addClient(Member *member, const QString &name);
    // Leaves its room and goes offline; nothing when it is not online.
    void removeMember(Member *member);
    // A packet from a member online: room texts, commands; other types ask for nothing.
    void submit(Member *member, quint8 type, const QByteArray &payload);

    // The member online under the name, or nothing.
    Member *member(const QString &name) const;
    bool isOnline(const QString &user) const { return member(user) != nullptr; }
    bool isLocalMember(const QString &user) const;
    QString roomOf(const QString &user) const;
    // Members of the room in the order they entered.
    QStringList roomMembers(const QString &room) const;
    int roomCount() const { return int(m_rooms.size()); }
    int memberCount() const { return int(m_members.size()); }

    // Logs the summaries of left-out lines whose time has come; whether some still wait for
    // theirs (so that the caller calls again later).
    bool logDueSummaries();

private:
    void handleRoomText(Member *m, quint8 type, const QByteArray &payload);
    void handleCommand(Member *m, const QByteArray &payload);
    void join(Member *m, const QString &room);
    void tell(Member *m, const QByteArray &args);
    void invite(Member *m, const QByteArray &args);
    void gotoUser(Member *m, const QByteArray &args);
    void leaveRoom(Member *m);
    void notice(Member *m, const QString &text);
    Member *findUser(const QByteArray &name) const;
    void logRoom(Member *m, const QString &line);
    void logUser(const QString &line);
    void logLeftOut(LogThrottle &throttle, const QString &summary, const QString &name);

    Rules m_rules;
    Clock m_clock;
    Log m_log;
    LogThrottle m_userLog;
    QHash<QString, QString> m_topics;
    QHash<QString, Member *> m_members;
    QHash<QString, ChatRoom *> m_rooms;
};
