#pragma once

#include <QMetaType>
#include <QStringList>

// The settings as the settings dialog hands them to a save: the slider position, the three
// check boxes, the four texts exactly as typed and the two lists in display order.
struct SettingsValues
{
    qint16 speed = 0;
    bool startInAdv = false;
    QString defaultResponse;
    QString dummyMessage;
    QString roomRepeatText;
    QString roomCycleText;
    bool autoReply = false;
    QStringList rooms;
    QStringList messages;
    bool reconnect = false;

    friend bool operator==(const SettingsValues &a, const SettingsValues &b)
    {
        return a.speed == b.speed && a.startInAdv == b.startInAdv
            && a.defaultResponse == b.defaultResponse && a.dummyMessage == b.dummyMessage
            && a.roomRepeatText == b.roomRepeatText && a.roomCycleText == b.roomCycleText
            && a.autoReply == b.autoReply && a.rooms == b.rooms && a.messages == b.messages
            && a.reconnect == b.reconnect;
    }
    friend bool operator!=(const SettingsValues &a, const SettingsValues &b) { return !(a == b); }
};

Q_DECLARE_METATYPE(SettingsValues)
