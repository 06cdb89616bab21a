/*
 * Builds the bot's three timers and switches them from a table of modes. started applies a mode
 * row's on-set, then its off-set; stopped applies its stop set. Both go through switchTimers,
 * which tests the three timer bits one by one. follow copies the intervals from the settings and
 * can be called at any time. The timers' ticks are handled by whoever takes them through the
 * accessors.
 */
#include "bot/modetimers.h"

#include "settings/botsettings.h"
#include "settings/schema.h"

#include <QTimer>

namespace {

// The timers by their names, for the table of modes.
constexpr unsigned None = ModeTimers::NoTimers;
constexpr unsigned Post = ModeTimers::RoomPostTimer;
constexpr unsigned Change = ModeTimers::RoomChangeTimer;
constexpr unsigned PM = ModeTimers::SendPMTimer;

} // namespace

// For example, starting ConversationMode switches all three timers off. Starting RoomPostMode
// switches tmrRoomPost and tmrRoomChange on and leaves tmrSendPM as it is.
const ModeTimers::ModeRow ModeTimers::Modes[3] = {
    // clang-format off
    // BotMode          menu entry           mode button           Start on       Start off           Stop off
    { ConversationMode, "Conversation Mode", "Simple Answer Mode", None,          Change | Post | PM, None },
    { RoomPostMode,     "Room Post Mode",    "Room Adv. Mode",     Post | Change, None,               Post | Change },
    { AutoIMMode,       "Auto IM Mode",      "Auto IM Mode",       Change | PM,   None,               Change | PM },
    // clang-format on
};

const ModeTimers::ModeRow &ModeTimers::modeRow(int mode)
{
    for (const ModeRow &row : Modes) {
        if (row.mode == mode)
            return row;
    }
    // A number that is no mode, such as 0 or 7, gets the ConversationMode row, so starting it
    // switches every timer off.
    return Modes[0];
}

// An empty makeMinuteTicks gives each minute timer a null ticks source. Otherwise each Timer gets
// its own result from a separate call.
ModeTimers::ModeTimers(
    Timer::Clock clock, const std::function<TimerTicks *()> &makeMinuteTicks, QObject *parent)
    : QObject(parent)
    , m_tmrRoomPost(new Timer(clock, makeMinuteTicks ? makeMinuteTicks() : nullptr, this))
    , m_tmrRoomChange(new Timer(clock, makeMinuteTicks ? makeMinuteTicks() : nullptr, this))
    , m_tmrSendPM(new QTimer(this))
{
    setObjectName(QStringLiteral("modeTimers"));
    m_tmrRoomPost->setObjectName(QStringLiteral("tmrRoomPost"));
    m_tmrRoomChange->setObjectName(QStringLiteral("tmrRoomChange"));
    m_tmrSendPM->setObjectName(QStringLiteral("tmrSendPM"));
    // tmrSendPM fires every 3000 ms until follow gives it a pace.
    m_tmrSendPM->setInterval(InitialSendPMInterval);
}

void ModeTimers::started(int mode)
{
    const ModeRow &row = modeRow(mode);
    switchTimers(row.startSwitchesOn, true);
    switchTimers(row.startSwitchesOff, false);
}

void ModeTimers::stopped(int mode)
{
    switchTimers(modeRow(mode).stopSwitchesOff, false);
}

void ModeTimers::follow(const BotSettings &settings)
{
    // As an example of the pace set below, Speed 4 gives tmrSendPM 10000 / 4 = 2500 ms.
    m_tmrRoomPost->setInterval(settings.RoomRepeat);
    m_tmrRoomChange->setInterval(settings.PMDuration);
    // Only a pace the settings can give; anything else keeps the interval the timer has.
    if (modSettings::inBounds(modSettings::Key::Speed, settings.Speed))
        m_tmrSendPM->setInterval(10000 / settings.Speed);
}

void ModeTimers::switchTimers(unsigned timers, bool on)
{
    if (timers & RoomPostTimer)
        m_tmrRoomPost->setEnabled(on);
    if (timers & RoomChangeTimer)
        m_tmrRoomChange->setEnabled(on);
    if (timers & SendPMTimer) {
        // QTimer::start restarts a running timer. Checking isActive first means that switching on
        // a running tmrSendPM keeps its phase.
        if (!on)
            m_tmrSendPM->stop();
        else if (!m_tmrSendPM->isActive())
            m_tmrSendPM->start();
    }
}
