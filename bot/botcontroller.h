#pragma once

#include "bot/botenvironment.h"
#include "settings/botsettings.h"

#include <QElapsedTimer>
#include <QObject>
#include <QRandomGenerator>
#include <QString>

#include <memory>
#include <optional>

class BotActivity;
class ChatLog;
class ChatSends;
class ChatterModel;
class ConversationModel;
class QTimer;
class Reconnector;
class ReplyEngine;
class RoomWork;
class SendQueue;
class Timer;
class TrainingStore;
class WSock;

// The bot: its state and modes, start and stop, the reactions to the chat connection, and the
// operator's chat tools. Holds the chat connection, the three timers, the chat log and the two
// lists; the main window only shows them and forwards the operator's commands.
class BotController : public QObject
{
    Q_OBJECT

public:
    enum Mode : qint16 { ConversationMode = 1, RoomPostMode = 2, AutoIMMode = 3 };

    // The timers a mode switches, as a set; they are switched in this order.
    enum TimerSet : unsigned {
        NoTimers = 0,
        RoomPostTimer = 1, // tmrRoomPost
        RoomChangeTimer = 2, // tmrRoomChange
        SendPMTimer = 4, // tmrSendPM
    };

    struct ModeRow
    {
        Mode mode;
        const char *menuCaption;   // the entry of the Mode menu
        const char *buttonCaption; // the caption of the mode button
        unsigned startSwitchesOn;  // TimerSet
        unsigned startSwitchesOff;
        unsigned stopSwitchesOff;
    };
    static const ModeRow Modes[3];
    static const ModeRow &modeRow(int mode);

    static const QString ProductTitle;      // "Natterly 2.00"
    static const QString BuiltInLoginServer; // "localhost:8080"
    static const QString BuiltInChatServer;  // "localhost:8002"
    static const QString BuiltInRoom;        // "India:1"
    static const QString StartCaption;       // "Start Bot"
    static const QString StopCaption;        // "Stop Bot"
    static const QString DiscussionFileName; // "discussion.rtf"

    explicit BotController(QObject *parent = nullptr);
    explicit BotController(const BotEnvironment &environment, QObject *parent = nullptr);
    ~BotController() override;

    // The controls, named as the window names them.
    WSock *YCht() const { return m_ycht; }
    // The training data the bot answers from; its folder is the data folder.
    TrainingStore &training() const { return m_training; }
    Timer *tmrRoomPost() const { return m_tmrRoomPost; }
    Timer *tmrRoomChange() const { return m_tmrRoomChange; }
    QTimer *tmrSendPM() const { return m_tmrSendPM; }
    ChatLog *chatLog() const { return m_chatLog; }
    ChatterModel *chatters() const { return m_chatters; }
    ConversationModel *conversations() const { return m_conversations; }
    // What the bot has done, by the hour.
    BotActivity *activity() const { return m_activity; }
    RoomWork &roomWork() const { return *m_roomWork; }
    // Everything the bot sends goes through the send queue.
    SendQueue &sendQueue() const { return *m_sendQueue; }
    Reconnector &reconnector() const { return *m_reconnector; }

    // State.
    qint16 BotMode() const { return m_botMode; }
    bool BotRunning() const { return m_botRunning; }
    QString CurrentRoom() const { return m_currentRoom; }
    void setCurrentRoom(const QString &room) { m_currentRoom = room; }
    bool HasJoinedRoom() const { return m_hasJoinedRoom; }
    const BotSettings &settings() const { return m_settings; }

    // What the window shows.
    QString title() const { return m_title; }
    QString statusLine() const { return m_statusLine; }
    QString startStopCaption() const;
    QString modeButtonCaption() const;
    // The counters of the status page: empty until the first start, then a number.
    QString messageSentText() const;
    QString messageReceivedText() const;
    QString roomChangeText() const { return m_roomChange; }
    QString sentAtText() const { return m_sentAt; }
    bool isConnected() const;

    // The world as the bot sees it.
    qint64 nowMs() const;
    QTime timeOfDay() const;
    // The time of day as the window shows it, in the system's time format.
    QString timeText() const;
    QRandomGenerator &random() { return m_random; }

    // Start-up, run once by the window before it is first shown: the mode, the hosts, the
    // room, the stored settings, the status line, the timers' intervals, the training table.
    void startUp();
    void LoadSettings();
    // True when this run's start-up found no stored settings and stored the built-in ones; the
    // window then shows the settings dialog on its General page.
    bool isFirstStart() const { return m_firstStart; }
    // The settings copies and the three timers' intervals at once, without the store.
    void applySettings(const BotSettings &settings);
    // The settings dialog's save: writes the keys to the store and applies them at once to the
    // copies, the three timers' intervals and reconnection. The mode, the running state, the
    // room and whether each timer runs stay as they are; StartInAdv counts from the next start.
    void SaveSettings(const BotSettings &values);

    // The send pace (packets a second, a burst) and the private messages a minute answered per
    // user; 0 turns each off. Given from outside (the command line), they win over the store,
    // before or after the start-up.
    void setPacing(int rate, int burst, int pmLimit);
    // Logging in again when the connection drops; given from outside, it wins over the store
    // and over the settings dialog's saves for the whole run.
    void setReconnect(bool on);

    void SelectMode(int mode);
    void StartStop();
    void AddLog(const QString &text);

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

Q_SIGNALS:
    void titleChanged(const QString &title);
    void statusLineChanged(const QString &text);
    void runningChanged(bool running);
    void modeChanged(int mode);
    // One of the four boxes of the status page changed.
    void statusFieldsChanged();

private:
    void setTitle(const QString &title);
    void setMinuteIntervals();
    void setSendPMInterval();
    void switchTimers(unsigned timers, bool on);
    void loadConnectionSettings();
    void storeBuiltInSettings();

    BotEnvironment m_environment;
    TrainingStore &m_training;
    QElapsedTimer m_started;
    QRandomGenerator m_random;

    WSock *m_ycht;
    Timer *m_tmrRoomPost;
    Timer *m_tmrRoomChange;
    QTimer *m_tmrSendPM;
    ChatLog *m_chatLog;
    ChatterModel *m_chatters;
    ConversationModel *m_conversations;
    BotActivity *m_activity;
    // The send queue as the reply engine and the room work send through it.
    std::unique_ptr<ChatSends> m_sends;
    std::unique_ptr<ReplyEngine> m_replyEngine;
    std::unique_ptr<RoomWork> m_roomWork;
    SendQueue *m_sendQueue;
    Reconnector *m_reconnector;
    bool m_pacingGiven = false;
    bool m_reconnectGiven = false;
    bool m_firstStart = false;

    qint16 m_botMode = ConversationMode;
    bool m_botRunning = false;
    QString m_currentRoom;
    bool m_hasJoinedRoom = false;
    // The Yahoo ID of the last login.
    QString m_loginUser;
    BotSettings m_settings;

    QString m_title;
    QString m_statusLine;
    std::optional<qint64> m_messagesSent;
    std::optional<qint64> m_messagesReceived;
    QString m_roomChange;
    QString m_sentAt;
    // timeText's format, and its last text with the time it shows.
    mutable QString m_timeFormat;
    mutable bool m_timeFormatShowsMs = false;
    mutable QTime m_timeTextOf;
    mutable QString m_timeText;
};
