#pragma once

#include "bot/chatsends.h"

#include <QSet>
#include <QStringList>

// Records what the reply engine or the room work sends: "pm amy: text", "room: text",
// "join Lounge". Users named in limited are not answered.
class RecordingSends final : public ChatSends
{
public:
    QStringList sent;
    QSet<QString> limited;

    // Sent at once.
    void sendPrivateMessage(const QString &user, const QString &text, SendQueue::Done done) override
    {
        sent.append(QStringLiteral("pm %1: %2").arg(user, text));
        if (done)
            done(true);
    }
    void sendMessage(const QString &text) override { sent.append(QStringLiteral("room: ") + text); }
    void joinRoom(const QString &room) override { sent.append(QStringLiteral("join ") + room); }
    bool answerAllowed(const QString &user) override { return !limited.contains(user); }
};
