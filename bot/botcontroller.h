#pragma once

#include "bot/botenvironment.h"
#include "bot/modetimers.h"

#include <QElapsedTimer>
#include <QObject>
#include <QRandomGenerator>
#include <QString>

#include <memory>

class BotActivity;
class ChatLog;
class ChatSends;
class ChatterModel;
class ConversationModel;
class Reconnector;
class ReplyEngine;
class RoomWork;
class SendQueue;
class SettingsKeeper;
class StatusBoard;
class TrainingStore;
class WSock;

// The bot: it routes the chat connection's events to its parts, switches the modes and starts
// and stops, and carries the operator's commands. What it shows is on its status board, its
// settings are with its settings keeper and its timers with the mode timers; the window and the
// console read those, and the parts report through the board's sink and their results.
class BotController : public QObject
{
    Q_OBJECT

public:
    using Mode = ModeTimers::Mode;
    static constexpr Mode ConversationMode = ModeTimers::ConversationMode;
    static constexpr Mode RoomPostMode = ModeTimers::RoomPostMode;
    static constexpr Mode AutoIMMode = ModeTimers::AutoIMMode;

    static const QString BuiltInLoginServer; // "localhost:8080"
    static const QString BuiltInChatServer; // "localhost:8002"
    static const QString BuiltInRoom; // "India:1"
    static const QString DiscussionFileName; // "discussion.rtf"

    explicit BotController(QObject *parent = nullptr);
    explicit BotController(const BotEnvironment &environment, QObject *parent = nullptr);
    ~BotController() override;

    // The parts, named as the window names them.
    WSock *YCht() const { return m_ycht; }
    // The training data the bot answers from; its folder is the data folder.
    TrainingStore &training() const { return m_training; }
    ModeTimers *timers() const { return m_timers; }
    StatusBoard *board() const { return m_board; }
    SettingsKeeper *keeper() const { return m_keeper; }
    ChatLog *chatLog() const { return m_chatLog; }
    ChatterModel *chatters() const { return m_chatters; }
    ConversationModel *conversations() const { return m_conversations; }
    // What the bot has done, by the hour.
    BotActivity *activity() const { return m_activity; }
    // Everything the bot sends goes through the send queue.
    SendQueue &sendQueue() const { return *m_sendQueue; }
    Reconnector &reconnector() const { return *m_reconnector; }

    // State.
    qint16 BotMode() const { return m_botMode; }
    bool BotRunning() const { return m_botRunning; }
    QString CurrentRoom() const { return m_currentRoom; }
    void setCurrentRoom(const QString &room) { m_currentRoom = room; }
    bool HasJoinedRoom() const { return m_hasJoinedRoom; }
    bool isConnected() const;

    // Start-up, run once before a window shows the bot: the mode, the hosts, the room, the
    // stored settings (the keeper's first start), the status line, the training table. A mode
    // other than 0 (the command line's) wins over the one the settings start in; the status line
    // names the mode the bot starts in.
    void startUp(int mode = 0);

    void SelectMode(int mode);
    void StartStop();

    // The login dialog's accepted entries.
    void login(const QString &user, const QString &password);

    // The operator's chat tools. sendPrivateMessageToSelected is false, and sends nothing,
    // when no user is selected.
    bool sendPrivateMessageToSelected(const QString &text);
    void sendRoomMessage(const QString &text);
    void changeRoom(const QString &room);
    // Writes the chat log to discussion.rtf in the data folder; the path written, or the empty
    // text with error set. When the log has let go of its oldest lines, the status line says
    // how many, and where they are kept.
    QString discussionPath() const;
    bool saveDiscussion(QString *error);

public Q_SLOTS:
    // Reactions to the chat connection.
    void ycht_Connected(bool isConnected);
    void ycht_RoomJoined(const QString &strRoom, const QString &strRoomTopic);
    void ycht_Away(const QString &strMsg);
    void ycht_Error(const QString &strError);
    void ycht_ReceivedPrivateMessage(const QString &strUser, const QString &strMsg);
    void ycht_ReceivedMessage(const QString &strUser, const QString &strMsg);
    void ycht_UserEntered(const QString &strUser);
    void ycht_UserLeft(const QString &strUser);
    // Timer ticks.
    void tmrRoomPost_Elapsed();
    void tmrRoomChange_Elapsed();
    void tmrSendPM_Timer();

private:
    void LoadSettings(int mode);
    // "Starting in ..." for the mode.
    static QString startingLine(int mode);
    void AddLog(const QString &text);
    qint64 nowMs() const;

    BotEnvironment m_environment;
    TrainingStore &m_training;
    QElapsedTimer m_started;
    QRandomGenerator m_random;

    WSock *m_ycht;
    StatusBoard *m_board;
    SettingsKeeper *m_keeper;
    ModeTimers *m_timers;
    ChatLog *m_chatLog;
    ChatterModel *m_chatters;
    ConversationModel *m_conversations;
    BotActivity *m_activity;
    SendQueue *m_sendQueue;
    // The send queue as the reply engine and the room work send through it.
    std::unique_ptr<ChatSends> m_sends;
    std::unique_ptr<ReplyEngine> m_replyEngine;
    std::unique_ptr<RoomWork> m_roomWork;
    Reconnector *m_reconnector;

    qint16 m_botMode = ConversationMode;
    bool m_botRunning = false;
    QString m_currentRoom;
    bool m_hasJoinedRoom = false;
    // The Yahoo ID of the last login.
    QString m_loginUser;
};
