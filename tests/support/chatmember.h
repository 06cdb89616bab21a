#pragma once

#include "chat/wsock.h"

#include <QSignalSpy>

// A member of the chat at a server's addresses, recording what it hears from before its login.
struct ChatMember
{
    ChatMember(
        const QString &login, const QString &chat, const QString &user, const QString &password)
    {
        client.setServer_Login(login);
        client.setServer_Chat(chat);
        client.setLogin_Username(user);
        client.setLogin_Password(password);
    }

    // Logs in, then joins the room; each step waits up to `timeoutMs`.
    bool logInAndJoin(const QString &room, int timeoutMs)
    {
        client.ychtConnect();
        if (!connected.wait(timeoutMs))
            return false;
        client.ychtJoinRoom(room);
        return joined.wait(timeoutMs);
    }

    WSock client;
    QSignalSpy connected { &client, &WSock::Connected };
    QSignalSpy joined { &client, &WSock::RoomJoined };
    QSignalSpy entered { &client, &WSock::UserEntered };
    QSignalSpy left { &client, &WSock::UserLeft };
    QSignalSpy pms { &client, &WSock::ReceivedPrivateMessage };
};
