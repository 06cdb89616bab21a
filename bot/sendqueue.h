#pragma once

#include "core/tokenbucket.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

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
    // Whether the user's messages are not answered now: he wrote faster than the limit.
    bool holdsBack(const QString &user, qint64 nowMs) const;
    // Whether anyone may be held back now: someone used up his allowance within a minute.
    bool mayHoldBack(qint64 nowMs) const;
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
    // When an admission last left a user less than one message, or refused one; -1: never.
    qint64 m_exhaustedMs = -1;
    qint64 m_lastSweepMs = 0;
};

// The users the send queue has met: when each first wrote to the bot or was first written to,
// in that order, and whether the bot has sent it anything. User names in any letter case are
// one user. A user quiet for an hour is forgotten; so is the longest quiet one past a bound,
// which users the bot never sent anything and users it did each have on their own, so that a
// stream of one-off names cannot push out the users the bot talks with.
class Acquaintances
{
public:
    static constexpr int DefaultBound = 16384;
    static constexpr qint64 DefaultLifeMs = 60 * 60 * 1000;

    // Users kept of each kind, at least 1, and how long a quiet one is kept.
    void setBounds(int perKind, qint64 lifeMs);
    // Notes that the user wrote or is written to now; returns when the user was first met,
    // as a number that grows with each user met (1 for the first).
    quint64 meet(const QString &user, qint64 nowMs);
    // Notes that something was sent to the user now.
    void sentTo(const QString &user, qint64 nowMs);
    // Whether the bot has sent the user anything since it last met it anew.
    bool isAcquainted(const QString &user) const;
    // When the user was first met; 0 when it is not known.
    quint64 firstMet(const QString &user) const;
    int size() const { return int(m_users.size()); }

private:
    struct User
    {
        quint64 firstMet = 0;
        qint64 lastMs = 0;
        bool sent = false;
        std::list<QString>::iterator quiet;
    };
    User &touch(const QString &key, qint64 nowMs, bool sent);
    void expire(qint64 nowMs);
    void trim(std::list<QString> &kind);

    int m_bound = DefaultBound;
    qint64 m_lifeMs = DefaultLifeMs;
    quint64 m_lastMet = 0;
    std::unordered_map<QString, User> m_users;
    // By kind, the longest quiet first.
    std::list<QString> m_strangers;
    std::list<QString> m_known;
};

// Everything the bot sends goes out through here, at a pace the chat server accepts. A send
// goes out at once while nothing waits and the bucket has a token; otherwise it waits its turn
// and a timer sends it when a token is there. Sends wait in one lane per recipient (the room's
// messages and joins share one lane, in order) and the lanes take turns, so a user flooding the
// bot delays nobody else's answer.
//
// Users the bot was already talking with come first. A lane whose recipient the bot had
// already sent something when the lane began to wait (a user it answered before) takes its
// turn ahead of the lanes of users it had not, as long as it holds fewer than FloodCount
// automatic sends and its user does not write faster than the per-user limit; every other lane (strangers met during the wait, the room, a flooding user)
// takes its turn at the back. So a user in conversation with the bot is answered within a few
// sends however many strangers wait, while strangers, and a user met during a rush, are served
// in turn among themselves.
//
// The queue is bounded; past the bound one automatic send goes. A recipient with FloodCount or
// more automatic sends waiting floods: the one with the most waiting loses its oldest (the
// newcomer's own recipient on a tie). Otherwise a user who writes faster than the per-user
// limit (his messages are not answered now) loses first, the one with the most waiting, so that
// a few busy strangers cannot crowd out a quiet user who first writes among them. Otherwise the
// send goes of the recipient met most recently (the user who first wrote or was written to
// last), its oldest: the newcomer itself
// when its recipient is the newest. So a stream of new names loses its own sends, never those
// of a user whose conversation began before theirs (unless that user floods). A user who first
// writes while one-off names fill the queue is the newest then: that first answer goes, later
// ones wait their turn among the strangers' until one has gone out. The operator's own sends
// and joins are never dropped. While there is no connection a send goes straight to WSock,
// which refuses it with Error (it is told not sent, and counted as refused); what waits when the
// connection drops is discarded. Only one
// join waits: a later one changes its room. Taking a send costs constant time; adding and
// dropping one cost at most the logarithm of the recipients waiting.
class SendQueue : public QObject
{
    Q_OBJECT

public:
    enum Origin { Automatic, Operator };

    static constexpr int DefaultRate = 5;
    static constexpr int DefaultBurst = 10;
    static constexpr int DefaultPMLimit = 30;
    static constexpr int DefaultBound = 200;
    // Automatic sends waiting for one recipient that make it a flood.
    static constexpr int FloodCount = 3;

    using Clock = std::function<qint64()>;
    // Told once what became of a send: true when it was handed to the connection, false when
    // it was dropped past the bound, discarded with the connection, or refused by WSock because
    // there was no connection (one that had just closed, say).
    using Done = std::function<void(bool sent)>;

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

    void sendPrivateMessage(
        const QString &user, const QString &text, Origin origin, Done done = Done());
    void sendMessage(const QString &text, Origin origin);
    void joinRoom(const QString &room, Origin origin);

    // Whether a private message from the user is answered; one that is not counts as
    // unanswered.
    bool answerAllowed(const QString &user);
    // The users the queue has met; tests set their bounds.
    Acquaintances &acquaintances() { return m_acquaintances; }

    // Sends what the bucket allows now; the timer calls it, and tests on a moved clock.
    void drain();
    // Discards everything waiting; the bot calls it when the connection drops.
    void clear();

    int length() const { return m_length; }
    // Recipients with something waiting (the room counts as one).
    int laneCount() const { return int(m_lanes.size()); }
    // The longest the queue has been.
    int peakLength() const { return m_peakLength; }
    quint64 sentCount() const { return m_sent; }
    // Automatic sends dropped past the bound.
    quint64 droppedCount() const { return m_dropped; }
    // Sends that were waiting when the connection dropped.
    quint64 discardedCount() const { return m_discarded; }
    // Sends WSock refused because there was no connection.
    quint64 refusedCount() const { return m_refused; }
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
        Done done;
    };
    struct Lane;

    void submit(Item item);
    void deliver(Item &item);
    void schedule();
    Lane &laneFor(const Item &item);
    void push(Lane &lane, Item item);
    Item takeNext();
    void dropFrom(Lane &lane);
    void setDroppable(Lane &lane, int count);
    Lane *mostDroppable() const;
    Lane *newestDroppable() const;
    Lane *fullestHeldBack() const;
    void enterTurn(Lane &lane);
    void forget(Lane &lane);

    WSock *m_ycht;
    Clock m_clock;
    QTimer *m_drainTimer;
    TokenBucket m_bucket;
    SenderLimit m_senders;
    Acquaintances m_acquaintances;
    int m_rate = DefaultRate;
    int m_burst = DefaultBurst;
    int m_bound = DefaultBound;
    // Lanes by recipient, case-folded; a lane lives while it holds something or is in turn.
    std::unordered_map<QString, std::unique_ptr<Lane>> m_lanes;
    // The lanes in turn; one that ran empty leaves when its turn comes.
    std::list<Lane *> m_turns;
    // The lanes in turn of recipients not yet sent anything when they began to wait, in
    // their order in m_turns: the users the bot talks with take their turn ahead of the first.
    std::deque<Lane *> m_strangerTurns;
    // Lanes holding automatic sends, by when their recipient was first met.
    std::map<quint64, Lane *> m_byFirstMet;
    // Lanes by how many automatic sends they hold: m_byDroppable[n] those with n (n >= 1).
    std::vector<std::list<Lane *>> m_byDroppable;
    int m_maxDroppable = 0;
    // At most one join waits; it joins the room asked for last.
    bool m_joinWaiting = false;
    QString m_joinRoom;
    int m_length = 0;
    int m_peakLength = 0;
    quint64 m_sent = 0;
    quint64 m_dropped = 0;
    quint64 m_discarded = 0;
    quint64 m_refused = 0;
    quint64 m_unanswered = 0;
};
