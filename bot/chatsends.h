#pragma once

#include "bot/sendqueue.h"

#include <QString>

// Where the reply engine and the room work send what they send on their own: the bot's send
// queue, or a recorder in tests.
class ChatSends
{
public:
    virtual ~ChatSends() = default;
    // done runs when the message goes out (true), or when it does not (false): dropped while
    // it waited, or refused by a connection that was not there.
    virtual void sendPrivateMessage(
        const QString &user, const QString &text, SendQueue::Done done = SendQueue::Done())
        = 0;
    virtual void sendMessage(const QString &text) = 0;
    virtual void joinRoom(const QString &room) = 0;
    // Whether a private message from the user is answered (the per-user limit).
    virtual bool answerAllowed(const QString &user) = 0;
};

// The send queue, every send automatic.
class QueueSends final : public ChatSends
{
public:
    explicit QueueSends(SendQueue &queue)
        : m_queue(queue)
    { }
    void sendPrivateMessage(const QString &user, const QString &text, SendQueue::Done done) override
    {
        m_queue.sendPrivateMessage(user, text, SendQueue::Automatic, std::move(done));
    }
    void sendMessage(const QString &text) override
    {
        m_queue.sendMessage(text, SendQueue::Automatic);
    }
    void joinRoom(const QString &room) override { m_queue.joinRoom(room, SendQueue::Automatic); }
    bool answerAllowed(const QString &user) override { return m_queue.answerAllowed(user); }

private:
    SendQueue &m_queue;
};
