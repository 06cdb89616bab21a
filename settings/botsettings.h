#pragma once

#include <QMetaType>
#include <QStringList>

// The operator settings as one set of values: the bot's in-memory copies, what the settings
// dialog shows and what its Save hands on. A default-constructed set holds the start values
// (0, false, empty); modSettings::builtIn() gives the built-in ones.
struct BotSettings
{
    qint16 Speed = 0;
    bool StartInAdv = false;
    QString DefaultResponse;
    QString DummyMsg;
    qint16 RoomRepeat = 0;
    qint16 PMDuration = 0;
    bool AutoReply = false;
    QStringList RoomList;
    QStringList DefaultMessages;
    // The two minute counts as typed and stored, whatever they hold. RoomRepeat and PMDuration
    // are what these texts last gave as whole numbers; a text that gives none is stored as typed
    // and leaves the numbers as they were.
    QString roomRepeatText;
    QString pmDurationText;
    // Logging in again when the connection drops.
    bool reconnect = false;

    friend bool operator==(const BotSettings &a, const BotSettings &b)
    {
        return a.Speed == b.Speed && a.StartInAdv == b.StartInAdv
            && a.DefaultResponse == b.DefaultResponse && a.DummyMsg == b.DummyMsg
            && a.RoomRepeat == b.RoomRepeat && a.PMDuration == b.PMDuration
            && a.AutoReply == b.AutoReply && a.RoomList == b.RoomList
            && a.DefaultMessages == b.DefaultMessages && a.roomRepeatText == b.roomRepeatText
            && a.pmDurationText == b.pmDurationText && a.reconnect == b.reconnect;
    }
    friend bool operator!=(const BotSettings &a, const BotSettings &b) { return !(a == b); }
};

Q_DECLARE_METATYPE(BotSettings)
