#pragma once

#include "core/tokenbucket.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>

class QTimer;
class WSock;

// Private messages from one user that the bot answers: so many a minute, with as many at once;
// user names in any letter case are one user. 0 answers all.
class SenderLimit
{
public:
    void setPerMinute(int perMinute);
    int perMinute() const { return m_perMinute; }
    // Whether a message from the user is answered now; if so it counts.
    bool admit(const QString &user, qint64 nowMs);
    // Users the limit remembers; those quiet for a minute are forgotten.
    int userCount() const { return int(m_users.size()); }

private:
    struct Allowance
    {
        // In sixty-thousandths of a message, so that a millisecond's refill is whole.
        qint64 units = 0;
        qint64 lastMs = 0;
    };
    void sweep(qint64 nowMs);

    int m_perMinute = 0;
    QHash<QString, Allowance> m_users;
    qint64 m_lastSweepMs = 0;
};

// Everything the bot sends goes out through here, at a pace the chat server accepts. A send
// goes out at once while nothing waits and the bucket has a token; otherwise it waits its turn
// and a timer sends it when a token is there. The queue is bounded: past the bound the oldest
// automatic message goes. The operator's own sends and joins are never dropped. While there is
// no connection a send goes straight to WSock, which refuses it with Error; what waits when
// the connection drops is discarded.
class SendQueue : public QObject
{
    Q_OBJECT

public:
    enum Origin { Automatic, Operator };

    static constexpr int DefaultRate = 5;
    static constexpr int DefaultBurst = 10;
    static constexpr int DefaultPMLimit = 30;
    static constexpr int DefaultBound = 200;

    using Clock = std::function<qint64()>;
    SendQueue(WSock *ycht, Clock clock, QObject *parent = nullptr);
    ~SendQueue() override;

    // Packets a second and how many may go at once; a rate of 0 sends everything at once.
    void setPacing(int rate, int burst);
    int rate() const { return m_rate; }
    int burst() const { return m_burst; }
    // Private messages a minute answered per user; 0 answers all.
    void setPMLimit(int perMinute) { m_senders.setPerMinute(perMinute); }
    int pmLimit() const { return m_senders.perMinute(); }
    // Sends that may wait; at least 1.
    void setBound(int items);
    int bound() const { return m_bound; }

    void sendPrivateMessage(const QString &user, const QString &text, Origin origin);
    void sendMessage(const QString &text, Origin origin);
    void joinRoom(const QString &room, Origin origin);

    // Whether a private message from the user is answered; one that is not counts as
    // unanswered.
    bool answerAllowed(const QString &user);

    // Sends what the bucket allows now; the timer calls it, and tests on a moved clock.
    void drain();
    // Discards everything waiting.
    void clear();

    int length() const { return int(m_items.size()); }
    // The longest the queue has been.
    int peakLength() const { return m_peakLength; }
    quint64 sentCount() const { return m_sent; }
    // Automatic sends dropped past the bound.
    quint64 droppedCount() const { return m_dropped; }
    // Sends that were waiting when the connection dropped.
    quint64 discardedCount() const { return m_discarded; }
    // Private messages not answered because their sender passed the limit.
    quint64 unansweredCount() const { return m_unanswered; }

private:
    enum class Kind { PrivateMessage, Message, Join };
    struct Item
    {
        Kind kind;
        QString target;
        QString text;
        bool droppable;
    };

    void submit(Item item);
    void deliver(const Item &item);
    void schedule();

    WSock *m_ycht;
    Clock m_clock;
    QTimer *m_drainTimer;
    TokenBucket m_bucket;
    SenderLimit m_senders;
    int m_rate = DefaultRate;
    int m_burst = DefaultBurst;
    int m_bound = DefaultBound;
    std::deque<Item> m_items;
    // At most one join waits; its room is the last one asked for.
    bool m_joinWaiting = false;
    QString m_waitingJoinRoom;
    int m_peakLength = 0;
    quint64 m_sent = 0;
    quint64 m_dropped = 0;
    quint64 m_discarded = 0;
    quint64 m_unanswered = 0;
};
