#pragma once

#include <QStringList>

// The controller's in-memory copies of the nine operator settings.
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
};
