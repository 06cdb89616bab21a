#include "bot/botcontroller.h"

#include "bot/botactivity.h"
#include "bot/chatlog.h"
#include "bot/chatsends.h"
#include "bot/chattermodel.h"
#include "bot/conversationmodel.h"
#include "bot/reconnector.h"
#include "bot/replyengine.h"
#include "bot/roomwork.h"
#include "bot/rtfwriter.h"
#include "bot/sendqueue.h"
#include "bot/transcript.h"
#include "chat/wsock.h"
#include "core/localclock.h"
#include "core/product.h"
#include "timer/timer.h"
#include "settings/schema.h"
#include "training/modDatabase.h"
#include "training/trainingstore.h"

#include <QLocale>
#include <QTimer>

namespace {

constexpr int InitialSendPMInterval = 3000;

const QString CrLf = QStringLiteral("\r\n");

// The system's long time format without its time zone, "HH:mm:ss t" giving "HH:mm:ss".
QString timeFormatWithoutZone()
{
    const QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out.append(c);
        } else if (!quoted && c == QLatin1Char('t')) {
            // The zone and the blanks that lead up to it.
            while (out.endsWith(QLatin1Char(' ')))
                out.chop(1);
        } else {
            out.append(c);
        }
    }
    return out.trimmed();
}

// The timers by their names, for the table of modes.
constexpr unsigned None = BotController::NoTimers;
constexpr unsigned Post = BotController::RoomPostTimer;
constexpr unsigned Change = BotController::RoomChangeTimer;
constexpr unsigned PM = BotController::SendPMTimer;

} // namespace

const BotController::ModeRow BotController::Modes[3] = {
    // clang-format off
    // BotMode          menu entry           mode button           Start on       Start off           Stop off
    { ConversationMode, "Conversation Mode", "Simple Answer Mode", None,          Change | Post | PM, None },
    { RoomPostMode,     "Room Post Mode",    "Room Adv. Mode",     Post | Change, None,               Post | Change },
    { AutoIMMode,       "Auto IM Mode",      "Auto IM Mode",       Change | PM,   None,               Change | PM },
    // clang-format on
};

const QString BotController::ProductTitle = QString::fromLatin1(Product::Title);
const QString BotController::BuiltInLoginServer = QStringLiteral("localhost:8080");
const QString BotController::BuiltInChatServer = QStringLiteral("localhost:8002");
const QString BotController::BuiltInRoom = QStringLiteral("India:1");
const QString BotController::StartCaption = QStringLiteral("Start Bot");
const QString BotController::StopCaption = QStringLiteral("Stop Bot");
const QString BotController::DiscussionFileName = QStringLiteral("discussion.rtf");

const BotController::ModeRow &BotController::modeRow(int mode)
{
    for (const ModeRow &row : Modes) {
        if (row.mode == mode)
            return row;
    }
    return Modes[0];
}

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
    , m_tmrSendPM(new QTimer(this))
    , m_chatLog(new ChatLog(this))
    , m_chatters(new ChatterModel(this))
    , m_conversations(new ConversationModel(this))
    , m_activity(new BotActivity(environment.dateTime, this))
    , m_currentRoom(BuiltInRoom)
    , m_title(ProductTitle + QStringLiteral(" ( Not Logged In )"))
{
    m_started.start();

    const Timer::Clock clock = m_environment.monotonicMs ? m_environment.monotonicMs
                                                         : Timer::Clock([this] { return nowMs(); });
    const auto minuteTicks = [this]() -> TimerTicks * {
        return m_environment.makeMinuteTicks ? m_environment.makeMinuteTicks() : nullptr;
    };
    m_tmrRoomPost = new Timer(clock, minuteTicks(), this);
    m_tmrRoomChange = new Timer(clock, minuteTicks(), this);

    m_ycht->setObjectName(QStringLiteral("YCht"));
    m_tmrRoomPost->setObjectName(QStringLiteral("tmrRoomPost"));
    m_tmrRoomChange->setObjectName(QStringLiteral("tmrRoomChange"));
    m_tmrSendPM->setObjectName(QStringLiteral("tmrSendPM"));
    m_tmrSendPM->setInterval(InitialSendPMInterval);

    m_sendQueue = new SendQueue(m_ycht, [this] { return nowMs(); }, this);
    const BotClock botClock { [this] { return nowMs(); }, [this] { return timeText(); } };
    const auto say = [this](const QString &text) { AddLog(text); };
    m_sends = std::make_unique<QueueSends>(*m_sendQueue);
    m_replyEngine = std::make_unique<ReplyEngine>(
        *m_sends, *m_chatLog, *m_conversations, m_settings, botClock, m_random, say,
        m_training.table(), m_training.unanswered());
    m_roomWork = std::make_unique<RoomWork>(*m_sends, *m_chatters, m_settings, m_random, say);
    connect(m_roomWork.get(), &RoomWork::autoIMSent, m_activity,
        [this] { m_activity->count(BotActivity::AutoIM); });

    connect(m_ycht, &WSock::Connected, this, &BotController::ycht_Connected);
    connect(m_ycht, &WSock::RoomJoined, this, &BotController::ycht_RoomJoined);
    connect(m_ycht, &WSock::Away, this, &BotController::ycht_Away);
    connect(m_ycht, &WSock::Error, this, &BotController::ycht_Error);
    connect(m_ycht, &WSock::ReceivedPrivateMessage, this,
        &BotController::ycht_ReceivedPrivateMessage);
    connect(m_ycht, &WSock::ReceivedMessage, this, &BotController::ycht_ReceivedMessage);
    connect(m_ycht, &WSock::UserEntered, this, &BotController::ycht_UserEntered);
    connect(m_ycht, &WSock::UserLeft, this, &BotController::ycht_UserLeft);

    connect(m_tmrRoomPost, &Timer::Elapsed, this, &BotController::tmrRoomPost_Elapsed);
    connect(m_tmrRoomChange, &Timer::Elapsed, this, &BotController::tmrRoomChange_Elapsed);
    connect(m_tmrSendPM, &QTimer::timeout, this, &BotController::tmrSendPM_Timer);

    m_reconnector = new Reconnector(
        m_ycht, [this](const QString &text) { AddLog(text); },
        m_environment.randomSeed ? *m_environment.randomSeed + 1
                                 : QRandomGenerator::system()->generate(),
        this);
    // What UnAns.dat leaves out, or cannot write, shows on the status line.
    connect(&m_training.unanswered(), &UnansweredFile::report, this, &BotController::AddLog);
}

BotController::~BotController() = default;

QString BotController::startStopCaption() const
{
    return m_botRunning ? StopCaption : StartCaption;
}

QString BotController::modeButtonCaption() const
{
    return QString::fromLatin1(modeRow(m_botMode).buttonCaption);
}

QString BotController::messageSentText() const
{
    return m_messagesSent ? QString::number(*m_messagesSent) : QString();
}

QString BotController::messageReceivedText() const
{
    return m_messagesReceived ? QString::number(*m_messagesReceived) : QString();
}

bool BotController::isConnected() const
{
    return m_ycht->isConnected();
}

qint64 BotController::nowMs() const
{
    return m_environment.monotonicMs ? m_environment.monotonicMs() : m_started.elapsed();
}

QTime BotController::timeOfDay() const
{
    return m_environment.timeOfDay ? m_environment.timeOfDay() : LocalClock::now().time();
}

QString BotController::timeText() const
{
    // Formatting through the locale costs more than the rest of a PM's road, so the format is
    // made once and the text once a second (once a millisecond if the format shows them).
    const QTime time = timeOfDay();
    if (m_timeFormat.isNull()) {
        m_timeFormat = timeFormatWithoutZone();
        m_timeFormatShowsMs = m_timeFormat.contains(QLatin1Char('z'));
    }
    const QTime shown = m_timeFormatShowsMs || !time.isValid()
        ? time
        : QTime(time.hour(), time.minute(), time.second());
    if (m_timeText.isNull() || shown != m_timeTextOf) {
        m_timeTextOf = shown;
        m_timeText = QLocale::system().toString(time, m_timeFormat);
    }
    return m_timeText;
}

void BotController::startUp()
{
    SelectMode(ConversationMode);
    m_ycht->setServer_Chat(BuiltInChatServer);
    m_ycht->setServer_Login(BuiltInLoginServer);
    m_currentRoom = BuiltInRoom;
    LoadSettings();
    AddLog(QStringLiteral("Not Connected"));
    setMinuteIntervals();
    setTitle(ProductTitle + QStringLiteral(" ( Not Logged In )"));
    m_training.load();
    // A damaged training file is loaded as far as it goes; the status line says so.
    if (!m_training.lastLoadProblem().isEmpty())
        AddLog(m_training.lastLoadProblem());
}

void BotController::LoadSettings()
{
    using modSettings::Key;
    using modSettings::read;

    loadConnectionSettings();
    if (!modSettings::SettingsExist()) {
        storeBuiltInSettings();
        return;
    }

    read(Key::Speed, m_settings.Speed);
    setSendPMInterval();

    read(Key::StartInAdv, m_settings.StartInAdv);
    if (m_settings.StartInAdv) {
        SelectMode(RoomPostMode);
        AddLog(QStringLiteral("Starting in Adv. Mode"));
    } else {
        SelectMode(ConversationMode);
        AddLog(QStringLiteral("Starting in Simple Answer Mode."));
    }

    read(Key::DefaultResponse, m_settings.DefaultResponse);
    read(Key::DummyMsg, m_settings.DummyMsg);
    read(Key::RoomRepeat, m_settings.roomRepeatText);
    read(Key::RoomRepeat, m_settings.RoomRepeat);
    read(Key::PMDuration, m_settings.pmDurationText);
    read(Key::PMDuration, m_settings.PMDuration);
    read(Key::AutoReply, m_settings.AutoReply);

    // A list keeps its value, and the room stays, when no item results.
    if (read(Key::RoomList, m_settings.RoomList))
        m_currentRoom = m_settings.RoomList.constFirst();
    read(Key::DefaultMessages, m_settings.DefaultMessages);
}

// The first start: the built-in settings are stored and applied as the settings dialog's Save
// would store them; this run stays in Conversation Mode and logs no start-up mode line. A
// reconnection setting stored already is kept.
void BotController::storeBuiltInSettings()
{
    m_firstStart = true;
    BotSettings values = modSettings::builtIn();
    values.reconnect = m_settings.reconnect;
    SaveSettings(values);
}

void BotController::applySettings(const BotSettings &settings)
{
    m_settings = settings;
    setMinuteIntervals();
    setSendPMInterval();
}

void BotController::SaveSettings(const BotSettings &values)
{
    modSettings::write(values);

    // Unlike a start, a save takes the lists exactly as they are, empty ones too. The minute
    // counts are stored as typed; a text that is no whole number leaves its number as it was.
    BotSettings applied = values;
    applied.RoomRepeat = m_settings.RoomRepeat;
    applied.PMDuration = m_settings.PMDuration;
    modSettings::toWholeNumber(values.roomRepeatText, applied.RoomRepeat);
    modSettings::toWholeNumber(values.pmDurationText, applied.PMDuration);
    m_settings = applied;
    setSendPMInterval();
    if (!m_reconnectGiven)
        m_reconnector->setEnabled(values.reconnect);
    setMinuteIntervals();
}

void BotController::setPacing(int rate, int burst, int pmLimit)
{
    m_pacingGiven = true;
    m_sendQueue->setPacing(rate, burst);
    m_sendQueue->setPMLimit(pmLimit);
}

void BotController::setReconnect(bool on)
{
    m_reconnectGiven = true;
    m_reconnector->setEnabled(on);
}

// The send pace and reconnection, each from the store unless given from outside; a key that is
// absent or does not read as a count leaves the default.
void BotController::loadConnectionSettings()
{
    using modSettings::Key;
    using modSettings::read;
    if (!m_pacingGiven) {
        int rate = SendQueue::DefaultRate;
        int burst = SendQueue::DefaultBurst;
        int pmLimit = SendQueue::DefaultPMLimit;
        read(Key::SendRate, rate);
        read(Key::SendBurst, burst);
        read(Key::PMLimit, pmLimit);
        m_sendQueue->setPacing(rate, burst);
        m_sendQueue->setPMLimit(pmLimit);
    }
    read(Key::Reconnect, m_settings.reconnect);
    if (!m_reconnectGiven)
        m_reconnector->setEnabled(m_settings.reconnect);
}

void BotController::setMinuteIntervals()
{
    m_tmrRoomPost->setInterval(m_settings.RoomRepeat);
    m_tmrRoomChange->setInterval(m_settings.PMDuration);
}

void BotController::setSendPMInterval()
{
    // Only a pace the settings can give; anything else keeps the interval the timer has.
    if (modSettings::inBounds(modSettings::Key::Speed, m_settings.Speed))
        m_tmrSendPM->setInterval(10000 / m_settings.Speed);
}

void BotController::switchTimers(unsigned timers, bool on)
{
    if (timers & RoomPostTimer)
        m_tmrRoomPost->setEnabled(on);
    if (timers & RoomChangeTimer)
        m_tmrRoomChange->setEnabled(on);
    if (timers & SendPMTimer) {
        if (!on)
            m_tmrSendPM->stop();
        else if (!m_tmrSendPM->isActive())
            m_tmrSendPM->start();
    }
}

void BotController::SelectMode(int mode)
{
    if (mode < ConversationMode || mode > AutoIMMode)
        return;
    if (m_botRunning)
        StartStop();
    m_botMode = qint16(mode);
    Q_EMIT modeChanged(mode);
}

void BotController::StartStop()
{
    const ModeRow &row = modeRow(m_botMode);
    if (m_botRunning) {
        switchTimers(row.stopSwitchesOff, false);
        m_botRunning = false;
        Q_EMIT runningChanged(false);
        AddLog(QStringLiteral("Stopped"));
        setTitle(ProductTitle + QStringLiteral(" ( Stopped )"));
    } else {
        switchTimers(row.startSwitchesOn, true);
        switchTimers(row.startSwitchesOff, false);
        m_botRunning = true;
        Q_EMIT runningChanged(true);
        m_messagesReceived = 0;
        m_messagesSent = 0;
        Q_EMIT statusFieldsChanged();
        AddLog(QStringLiteral("Started"));
        setTitle(ProductTitle + QStringLiteral(" ( Started )"));
    }
}

void BotController::AddLog(const QString &text)
{
    m_statusLine = text;
    Q_EMIT statusLineChanged(text);
}

void BotController::setTitle(const QString &title)
{
    m_title = title;
    Q_EMIT titleChanged(title);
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

// The bot is the only listener of the connection's events: the send queue and reconnection
// hear of them from here, after the bot's own reaction, so reconnection's status line is the
// last one.
void BotController::ycht_Connected(bool isConnected)
{
    if (isConnected) {
        m_sendQueue->joinRoom(m_currentRoom, SendQueue::Automatic);
        AddLog(QStringLiteral("Connected. Joining Room ") + m_currentRoom);
        setTitle(ProductTitle + QStringLiteral(" ( Connected )"));
    } else {
        AddLog(QStringLiteral("Disconnected"));
        setTitle(ProductTitle + QStringLiteral(" ( Disconnected )"));
        // What waits belongs to the connection that dropped.
        m_sendQueue->clear();
    }
    m_reconnector->connectionChanged(isConnected);
}

void BotController::ycht_RoomJoined(const QString &strRoom, const QString &strRoomTopic)
{
    m_chatters->clear();
    m_chatters->setHeader(strRoom);

    m_chatLog->setColour(ChatLog::Red);
    m_chatLog->setBold(true);
    m_chatLog->setPointSize(12);
    m_chatLog->write(CrLf + ChatLog::oneLine(strRoom) + QStringLiteral(" : "));
    m_chatLog->setItalic(true);
    m_chatLog->setBold(false);
    m_chatLog->write(ChatLog::oneLine(strRoomTopic) + CrLf + CrLf);
    m_chatLog->setItalic(false);
    m_chatLog->setPointSize(10);

    m_tmrRoomChange->setEnabled(true);
    // Back in the room after logging in again, the bot keeps the running state it had.
    const bool rejoined = m_hasJoinedRoom && m_reconnector->isRejoining();
    m_hasJoinedRoom = true;
    AddLog(QStringLiteral("Join Successfull"));
    if (!m_botRunning && !rejoined)
        StartStop();
    setTitle(ProductTitle + QStringLiteral(" ( Room : ") + m_currentRoom + QStringLiteral(" )"));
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
    if (text != m_statusLine)
        AddLog(text);
    m_reconnector->errorRaised(m_ycht->lastErrorKind());
}

void BotController::ycht_ReceivedPrivateMessage(const QString &strUser, const QString &strMsg)
{
    // The bot does not talk to itself (its own row is served in Auto IM Mode).
    const bool fromItself = !m_loginUser.isEmpty()
        && strUser.compare(m_loginUser, Qt::CaseInsensitive) == 0;
    const bool answering = m_botRunning
        && (m_botMode == ConversationMode || m_settings.AutoReply) && !fromItself;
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
    if (m_roomWork->UserEntered(strUser) && m_botMode == AutoIMMode && m_hasJoinedRoom
        && !m_tmrSendPM->isActive())
        m_tmrSendPM->start();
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
    m_sentAt = timeText();
    m_messagesSent = m_messagesSent.value_or(0) + 1;
    Q_EMIT statusFieldsChanged();
}

void BotController::tmrRoomChange_Elapsed()
{
    m_currentRoom = m_roomWork->roomChange(m_currentRoom);
    m_roomChange = timeText();
    Q_EMIT statusFieldsChanged();
}

void BotController::tmrSendPM_Timer()
{
    if (!m_roomWork->sendAutoIM())
        m_tmrSendPM->stop();
}
