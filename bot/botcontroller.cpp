#include "bot/botcontroller.h"

#include "bot/botactivity.h"
#include "bot/chatlog.h"
#include "bot/chatlogwriter.h"
#include "bot/chatsends.h"
#include "bot/chattermodel.h"
#include "bot/conversationmodel.h"
#include "bot/reconnector.h"
#include "bot/replyengine.h"
#include "bot/roomwork.h"
#include "bot/rtfwriter.h"
#include "bot/sendqueue.h"
#include "bot/transcript.h"
#include "bot/statusboard.h"
#include "chat/wsock.h"
#include "settings/settingskeeper.h"
#include "training/modDatabase.h"
#include "training/trainingstore.h"

#include <QTimer>

const QString BotController::BuiltInLoginServer = QStringLiteral("localhost:8080");
const QString BotController::BuiltInChatServer = QStringLiteral("localhost:8002");
const QString BotController::BuiltInRoom = QStringLiteral("India:1");
const QString BotController::DiscussionFileName = QStringLiteral("discussion.rtf");

BotController::BotController(QObject *parent)
    : BotController(BotEnvironment(), parent)
{ }

BotController::BotController(const BotEnvironment &environment, QObject *parent)
    : QObject(parent)
    , m_environment(environment)
    , m_training(environment.training ? *environment.training : modDatabase::currentStore())
    , m_random(
          environment.randomSeed ? *environment.randomSeed : QRandomGenerator::system()->generate())
    , m_ycht(new WSock(this))
    , m_board(new StatusBoard(environment.timeOfDay, this))
    , m_keeper(new SettingsKeeper(
          { SendQueue::DefaultRate, SendQueue::DefaultBurst, SendQueue::DefaultPMLimit }, this))
    , m_timers(new ModeTimers(m_environment.monotonicMs ? Timer::Clock(m_environment.monotonicMs)
                                                        : Timer::Clock([this] { return nowMs(); }),
          m_environment.makeMinuteTicks, this))
    , m_chatLog(new ChatLog(this))
    , m_chatters(new ChatterModel(this))
    , m_conversations(new ConversationModel(this))
    , m_activity(new BotActivity(environment.dateTime, this))
    , m_sendQueue(new SendQueue(
          m_ycht, [this] { return nowMs(); }, this))
    , m_currentRoom(BuiltInRoom)
{
    m_started.start();
    m_ycht->setObjectName(QStringLiteral("YCht"));

    // The parts report their status lines to the board, never to the bot.
    const BotClock botClock { [this] { return nowMs(); }, [this] { return m_board->timeText(); } };
    m_sends = std::make_unique<QueueSends>(*m_sendQueue);
    m_replyEngine = std::make_unique<ReplyEngine>(*m_sends, *m_chatLog, *m_conversations,
        m_keeper->settings(), botClock, m_random, m_board->sink(), m_training.table(),
        m_training.unanswered());
    m_roomWork = std::make_unique<RoomWork>(
        *m_sends, *m_chatters, m_keeper->settings(), m_random, m_board->sink());
    connect(m_roomWork.get(), &RoomWork::autoIMSent, m_activity,
        [this] { m_activity->count(BotActivity::AutoIM); });
    m_reconnector = new Reconnector(m_ycht, m_board->sink(),
        m_environment.randomSeed ? *m_environment.randomSeed + 1
                                 : QRandomGenerator::system()->generate(),
        this);

    // The settings in force reach the parts that act on them.
    connect(m_keeper, &SettingsKeeper::settingsApplied, m_timers, &ModeTimers::follow);
    connect(m_keeper, &SettingsKeeper::pacingApplied, this, [this](int rate, int burst, int pm) {
        m_sendQueue->setPacing(rate, burst);
        m_sendQueue->setPMLimit(pm);
    });
    connect(m_keeper, &SettingsKeeper::reconnectApplied, m_reconnector, &Reconnector::setEnabled);

    // The bot is the only listener of the connection's events.
    connect(m_ycht, &WSock::Connected, this, &BotController::ycht_Connected);
    connect(m_ycht, &WSock::RoomJoined, this, &BotController::ycht_RoomJoined);
    connect(m_ycht, &WSock::Away, this, &BotController::ycht_Away);
    connect(m_ycht, &WSock::Error, this, &BotController::ycht_Error);
    connect(
        m_ycht, &WSock::ReceivedPrivateMessage, this, &BotController::ycht_ReceivedPrivateMessage);
    connect(m_ycht, &WSock::ReceivedMessage, this, &BotController::ycht_ReceivedMessage);
    connect(m_ycht, &WSock::UserEntered, this, &BotController::ycht_UserEntered);
    connect(m_ycht, &WSock::UserLeft, this, &BotController::ycht_UserLeft);

    connect(m_timers->tmrRoomPost(), &Timer::Elapsed, this, &BotController::tmrRoomPost_Elapsed);
    connect(
        m_timers->tmrRoomChange(), &Timer::Elapsed, this, &BotController::tmrRoomChange_Elapsed);
    connect(m_timers->tmrSendPM(), &QTimer::timeout, this, &BotController::tmrSendPM_Timer);

    // What UnAns.dat leaves out, or cannot write, shows on the status line.
    connect(&m_training.unanswered(), &UnansweredFile::report, m_board, &StatusBoard::AddLog);
}

BotController::~BotController() = default;

bool BotController::isConnected() const
{
    return m_ycht->isConnected();
}

qint64 BotController::nowMs() const
{
    return m_environment.monotonicMs ? m_environment.monotonicMs() : m_started.elapsed();
}

void BotController::AddLog(const QString &text)
{
    m_board->AddLog(text);
}

void BotController::startUp(int mode)
{
    SelectMode(ConversationMode);
    m_ycht->setServer_Chat(BuiltInChatServer);
    m_ycht->setServer_Login(BuiltInLoginServer);
    m_currentRoom = BuiltInRoom;
    LoadSettings(mode);
    AddLog(QStringLiteral("Not Connected"));
    m_board->showState(QStringLiteral("Not Logged In"));
    m_training.load();
    // A damaged training file is loaded as far as it goes; the status line says so.
    if (!m_training.lastLoadProblem().isEmpty())
        m_board->AddError(m_training.lastLoadProblem());
}

// The keeper reads the store (or, on a first start, stores the built-in settings; this run then
// stays in Conversation Mode and logs no start-up mode line); the bot takes the mode and room.
// A mode asked for (not 0) is the one the bot starts in, first start or not, and the mode line
// names it.
void BotController::LoadSettings(int mode)
{
    m_keeper->LoadSettings();
    const bool asked = mode >= ConversationMode && mode <= AutoIMMode;
    if (m_keeper->isFirstStart() && !asked)
        return;
    if (!asked)
        mode = m_keeper->settings().StartInAdv ? RoomPostMode : ConversationMode;
    SelectMode(mode);
    AddLog(startingLine(mode));
    if (m_keeper->isFirstStart())
        return;
    // The room stays when the stored list gives no room.
    if (m_keeper->roomListRead())
        m_currentRoom = m_keeper->settings().RoomList.constFirst();
}

QString BotController::startingLine(int mode)
{
    switch (mode) {
    case RoomPostMode:
        return QStringLiteral("Starting in Adv. Mode");
    case AutoIMMode:
        return QStringLiteral("Starting in Auto IM Mode.");
    default:
        return QStringLiteral("Starting in Simple Answer Mode.");
    }
}

void BotController::SelectMode(int mode)
{
    if (mode < ConversationMode || mode > AutoIMMode)
        return;
    if (m_botRunning)
        StartStop();
    m_botMode = qint16(mode);
    m_board->showMode(mode);
}

void BotController::StartStop()
{
    if (m_botRunning) {
        m_timers->stopped(m_botMode);
        m_botRunning = false;
        m_board->showRunning(false);
        AddLog(QStringLiteral("Stopped"));
        m_board->showState(QStringLiteral("Stopped"));
    } else {
        m_timers->started(m_botMode);
        m_botRunning = true;
        m_board->showRunning(true);
        m_board->resetCounters();
        AddLog(QStringLiteral("Started"));
        m_board->showState(QStringLiteral("Started"));
    }
}

void BotController::login(const QString &user, const QString &password)
{
    m_loginUser = user;
    m_ycht->setLogin_Username(user);
    m_ycht->setLogin_Password(password);
    m_reconnector->loginStarted();
    m_ycht->ychtConnect();
}

bool BotController::sendPrivateMessageToSelected(const QString &text)
{
    if (m_chatters->selectedRow() < 0) {
        AddLog(QStringLiteral("No user selected: choose one in Chat Room Users first."));
        return false;
    }
    m_sendQueue->sendPrivateMessage(m_chatters->selectedName(), text, SendQueue::Operator);
    return true;
}

void BotController::sendRoomMessage(const QString &text)
{
    m_sendQueue->sendMessage(text, SendQueue::Operator);
}

void BotController::changeRoom(const QString &room)
{
    m_sendQueue->joinRoom(room, SendQueue::Operator);
}

QString BotController::discussionPath() const
{
    return m_training.folder() + QLatin1Char('/') + DiscussionFileName;
}

bool BotController::saveDiscussion(QString *error)
{
    if (!Rtf::save(discussionPath(), m_chatLog->pieces(), error))
        return false;
    // The file holds what the log holds: the lines it let go of to stay bounded are only in the
    // transcripts.
    if (const qsizetype dropped = m_chatLog->droppedLineCount(); dropped > 0) {
        AddLog(QStringLiteral("Discussion saved without the oldest %1 lines of this session, "
                              "which the chat log no longer holds; %2")
                   .arg(QString::number(dropped),
                       Transcript::enabledInSettings()
                           ? QStringLiteral("the transcripts (transcript-YYYY-MM-DD.txt in the "
                                            "data folder) hold every line")
                           : QStringLiteral("the transcripts, which would hold every line, are "
                                            "turned off (Transcript=0)")));
    }
    return true;
}

// The send queue and reconnection hear of the connection's events from here, after the bot's
// own reaction, so reconnection's status line is the last one.
void BotController::ycht_Connected(bool isConnected)
{
    if (isConnected) {
        m_sendQueue->joinRoom(m_currentRoom, SendQueue::Automatic);
        AddLog(QStringLiteral("Connected. Joining Room ") + m_currentRoom);
        m_board->showState(QStringLiteral("Connected"));
    } else {
        AddLog(QStringLiteral("Disconnected"));
        m_board->showState(QStringLiteral("Disconnected"));
        // What waits belongs to the connection that dropped.
        m_sendQueue->clear();
    }
    m_reconnector->connectionChanged(isConnected);
}

void BotController::ycht_RoomJoined(const QString &strRoom, const QString &strRoomTopic)
{
    m_chatters->clear();
    m_chatters->setHeader(strRoom);
    ChatLogWriter(*m_chatLog).roomJoined(strRoom, strRoomTopic);

    m_timers->tmrRoomChange()->setEnabled(true);
    // Back in the room after logging in again, the bot keeps the running state it had.
    const bool rejoined = m_hasJoinedRoom && m_reconnector->isRejoining();
    m_hasJoinedRoom = true;
    AddLog(QStringLiteral("Join Successfull"));
    if (!m_botRunning && !rejoined)
        StartStop();
    m_board->showState(QStringLiteral("Room : ") + m_currentRoom);
    m_reconnector->roomJoined();
}

void BotController::ycht_Away(const QString &strMsg)
{
    AddLog(strMsg);
}

void BotController::ycht_Error(const QString &strError)
{
    // One line, shown once while it stands: a timer that keeps sending without a connection
    // does not make the line flicker.
    const QString text = ReplyEngine::asOneLine(strError);
    if (text != m_board->statusLine())
        m_board->AddError(text);
    m_reconnector->errorRaised(m_ycht->lastErrorKind());
}

void BotController::ycht_ReceivedPrivateMessage(const QString &strUser, const QString &strMsg)
{
    // The bot does not talk to itself (its own row is served in Auto IM Mode).
    const bool fromItself
        = !m_loginUser.isEmpty() && strUser.compare(m_loginUser, Qt::CaseInsensitive) == 0;
    const bool answering = m_botRunning
        && (m_botMode == ConversationMode || m_keeper->settings().AutoReply) && !fromItself;
    switch (m_replyEngine->ReceivedPrivateMessage(strUser, strMsg, answering)) {
    case ReplyEngine::AnsweredFromTraining:
        m_activity->count(BotActivity::AnsweredFromTraining);
        break;
    case ReplyEngine::AnsweredWithDefault:
        m_activity->count(BotActivity::AnsweredWithDefault);
        break;
    case ReplyEngine::OverLimit:
        m_activity->count(BotActivity::OverLimit);
        break;
    case ReplyEngine::NotAnswered:
    case ReplyEngine::Paused:
        break;
    }
}

void BotController::ycht_ReceivedMessage(const QString &strUser, const QString &strMsg)
{
    m_replyEngine->ReceivedMessage(strUser, strMsg);
}

void BotController::ycht_UserEntered(const QString &strUser)
{
    // A newcomer (re)starts the walk of the automatic private messages, started bot or not.
    QTimer *sendPM = m_timers->tmrSendPM();
    if (m_roomWork->UserEntered(strUser) && m_botMode == AutoIMMode && m_hasJoinedRoom
        && !sendPM->isActive())
        sendPM->start();
}

void BotController::ycht_UserLeft(const QString &strUser)
{
    m_roomWork->UserLeft(strUser);
}

void BotController::tmrRoomPost_Elapsed()
{
    if (m_roomWork->roomPost())
        m_activity->count(BotActivity::RoomPost);
    // Counted even when there was nothing to post.
    m_board->countPost();
}

void BotController::tmrRoomChange_Elapsed()
{
    m_currentRoom = m_roomWork->roomChange(m_currentRoom);
    m_board->countRoomChange();
}

void BotController::tmrSendPM_Timer()
{
    if (!m_roomWork->sendAutoIM())
        m_timers->tmrSendPM()->stop();
}
