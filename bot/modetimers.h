#pragma once

#include "timer/timer.h"

#include <QObject>

#include <functional>

class QTimer;
struct BotSettings;

// The bot's three timers and the table of modes that says which of them a start and a stop
// switch: tmrRoomPost and tmrRoomChange count minutes, tmrSendPM paces the automatic private
// messages. Their ticks are the owner's to handle; the intervals follow the settings.
class ModeTimers : public QObject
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
        const char *menuCaption; // the entry of the Mode menu
        const char *buttonCaption; // the caption of the mode button
        unsigned startSwitchesOn; // TimerSet
        unsigned startSwitchesOff;
        unsigned stopSwitchesOff;
    };
    static const ModeRow Modes[3];
    // The row of a mode; the first row for a number that is no mode.
    static const ModeRow &modeRow(int mode);

    static constexpr int InitialSendPMInterval = 3000;

    // makeMinuteTicks drives each minute timer's one-second check (null: a real timer); it is
    // called once per minute timer, which owns the result.
    ModeTimers(Timer::Clock clock, const std::function<TimerTicks *()> &makeMinuteTicks,
        QObject *parent = nullptr);

    Timer *tmrRoomPost() const { return m_tmrRoomPost; }
    Timer *tmrRoomChange() const { return m_tmrRoomChange; }
    QTimer *tmrSendPM() const { return m_tmrSendPM; }

    // What a start and a stop in the mode switch.
    void started(int mode);
    void stopped(int mode);

    // The minute intervals from RoomRepeat and PMDuration, the pace of tmrSendPM from Speed:
    // 10000 / Speed milliseconds, for a Speed the settings can give; any other keeps the pace.
    void follow(const BotSettings &settings);

private:
    void switchTimers(unsigned timers, bool on);

    Timer *m_tmrRoomPost;
    Timer *m_tmrRoomChange;
    QTimer *m_tmrSendPM;
};
