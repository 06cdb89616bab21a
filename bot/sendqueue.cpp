#include "bot/sendqueue.h"

#include "chat/wsock.h"

#include <QTimer>

#include <algorithm>

namespace {

constexpr qint64 MinuteMs = 60 * 1000;

} // namespace

void SenderLimit::setPerMinute(int perMinute)
{
    m_perMinute = std::max(0, perMinute);
    m_users.clear();
}

bool SenderLimit::admit(const QString &user, qint64 nowMs)
{
    if (m_perMinute <= 0)
        return true;
    if (nowMs - m_lastSweepMs >= MinuteMs)
        sweep(nowMs);
    const qint64 capacity = qint64(m_perMinute) * MinuteMs;
    const QString key = user.toCaseFolded();
    auto it = m_users.find(key);
    if (it == m_users.end())
        it = m_users.insert(key, { capacity, nowMs });
    Allowance &a = *it;
    if (nowMs > a.lastMs)
        a.units = std::min(capacity, a.units + (nowMs - a.lastMs) * m_perMinute);
    a.lastMs = nowMs;
    if (a.units < MinuteMs) {
        m_exhaustedMs = nowMs;
        return false;
    }
    a.units -= MinuteMs;
    if (a.units < MinuteMs)
        m_exhaustedMs = nowMs;
    return true;
}

bool SenderLimit::holdsBack(const QString &user, qint64 nowMs) const
{
    if (m_perMinute <= 0)
        return false;
    const auto it = m_users.constFind(user.toCaseFolded());
    if (it == m_users.cend())
        return false;
    const qint64 refilled = it->units + std::max<qint64>(0, nowMs - it->lastMs) * m_perMinute;
    return refilled < MinuteMs;
}

bool SenderLimit::mayHoldBack(qint64 nowMs) const
{
    return m_perMinute > 0 && m_exhaustedMs >= 0 && nowMs - m_exhaustedMs < MinuteMs;
}

void SenderLimit::sweep(qint64 nowMs)
{
    m_lastSweepMs = nowMs;
    // A minute's quiet fills any allowance again: such a user is as good as new.
    for (auto it = m_users.begin(); it != m_users.end();) {
        if (nowMs - it->lastMs >= MinuteMs)
            it = m_users.erase(it);
        else
            ++it;
    }
}

void Acquaintances::setBounds(int perKind, qint64 lifeMs)
{
    m_bound = std::max(1, perKind);
    m_lifeMs = std::max<qint64>(1, lifeMs);
    trim(m_strangers);
    trim(m_known);
}

quint64 Acquaintances::meet(const QString &user, qint64 nowMs)
{
    return touch(user.toCaseFolded(), nowMs, false).firstMet;
}

void Acquaintances::sentTo(const QString &user, qint64 nowMs)
{
    touch(user.toCaseFolded(), nowMs, true);
}

bool Acquaintances::isAcquainted(const QString &user) const
{
    const auto it = m_users.find(user.toCaseFolded());
    return it != m_users.end() && it->second.sent;
}

quint64 Acquaintances::firstMet(const QString &user) const
{
    const auto it = m_users.find(user.toCaseFolded());
    return it == m_users.end() ? 0 : it->second.firstMet;
}

Acquaintances::User &Acquaintances::touch(const QString &key, qint64 nowMs, bool sent)
{
    expire(nowMs);
    auto it = m_users.find(key);
    if (it == m_users.end()) {
        it = m_users.emplace(key, User()).first;
        it->second.firstMet = ++m_lastMet;
        it->second.sent = sent;
        std::list<QString> &kind = sent ? m_known : m_strangers;
        it->second.quiet = kind.insert(kind.end(), key);
    } else if (sent && !it->second.sent) {
        m_strangers.erase(it->second.quiet);
        it->second.sent = true;
        it->second.quiet = m_known.insert(m_known.end(), key);
    } else {
        std::list<QString> &kind = it->second.sent ? m_known : m_strangers;
        kind.splice(kind.end(), kind, it->second.quiet);
    }
    it->second.lastMs = nowMs;
    User &u = it->second; // the map keeps references through erasing others
    trim(u.sent ? m_known : m_strangers);
    return u;
}

void Acquaintances::expire(qint64 nowMs)
{
    for (std::list<QString> *kind : { &m_strangers, &m_known }) {
        while (!kind->empty()) {
            const auto it = m_users.find(kind->front());
            if (nowMs - it->second.lastMs < m_lifeMs)
                break;
            m_users.erase(it);
            kind->pop_front();
        }
    }
}

void Acquaintances::trim(std::list<QString> &kind)
{
    // The one just met stands last, and the bound is at least one: it stays.
    while (int(kind.size()) > m_bound) {
        m_users.erase(kind.front());
        kind.pop_front();
    }
}

struct SendQueue::Lane
{
    QString key;
    std::deque<Item> items;
    // Automatic sends among the items; the lane stands in m_byDroppable[droppable].
    int droppable = 0;
    std::list<Lane *>::iterator byDroppable;
    bool inTurn = false;
    std::list<Lane *>::iterator turn;
    // The room's lane: the bot's own talk and joins.
    bool room = false;
    // The recipient had been sent nothing when the lane began to wait.
    bool stranger = false;
    // When the recipient was first met; the room's lane counts as met before anyone.
    quint64 firstMet = 0;
};

SendQueue::SendQueue(WSock *ycht, Clock clock, QObject *parent)
    : QObject(parent)
    , m_ycht(ycht)
    , m_clock(std::move(clock))
    , m_drainTimer(new QTimer(this))
{
    m_drainTimer->setSingleShot(true);
    connect(m_drainTimer, &QTimer::timeout, this, &SendQueue::drain);
    m_bucket.configure(m_rate, m_burst, m_clock());
    m_senders.setPerMinute(DefaultPMLimit);
}

SendQueue::~SendQueue() = default;

void SendQueue::setPacing(int rate, int burst)
{
    m_rate = std::max(0, rate);
    m_burst = std::max(0, burst);
    m_bucket.configure(m_rate, m_burst, m_clock());
    drain();
}

void SendQueue::setBound(int items)
{
    m_bound = std::max(1, items);
}

void SendQueue::sendPrivateMessage(
    const QString &user, const QString &text, Origin origin, Done done)
{
    m_acquaintances.meet(user, m_clock());
    submit({ Kind::PrivateMessage, user, text, origin == Automatic, std::move(done) });
}

void SendQueue::sendMessage(const QString &text, Origin origin)
{
    submit({ Kind::Message, QString(), text, origin == Automatic, Done() });
}

void SendQueue::joinRoom(const QString &room, Origin origin)
{
    Q_UNUSED(origin);
    // A lost join would leave the bot in another room than it thinks: joins always wait. Only
    // the last room asked for counts: a join that waits already goes there instead, in its
    // place.
    if (m_joinWaiting) {
        m_joinRoom = room;
        return;
    }
    submit({ Kind::Join, room, QString(), false, Done() });
}

bool SendQueue::answerAllowed(const QString &user)
{
    m_acquaintances.meet(user, m_clock());
    if (m_senders.admit(user, m_clock()))
        return true;
    ++m_unanswered;
    return false;
}

void SendQueue::submit(Item item)
{
    if (m_length == 0 && (!m_ycht->isConnected() || m_bucket.take(m_clock()))) {
        deliver(item);
        return;
    }
    Lane &lane = laneFor(item);
    if (item.kind == Kind::Join) {
        m_joinWaiting = true;
        m_joinRoom = item.target;
    }
    if (m_length >= m_bound) {
        // The lane that loses a send: the fullest when it floods, else the newest met; the
        // newcomer's own on a tie.
        Lane *fullest = mostDroppable();
        const int own = lane.droppable + (item.droppable ? 1 : 0);
        Lane *loser = nullptr;
        if (std::max(own, fullest ? fullest->droppable : 0) >= FloodCount) {
            loser = item.droppable && (!fullest || own >= fullest->droppable) ? &lane : fullest;
        } else if (Lane *held = fullestHeldBack()) {
            loser = held;
        } else {
            Lane *newest = newestDroppable();
            loser = item.droppable && (!newest || lane.firstMet >= newest->firstMet) ? &lane
                                                                                     : newest;
        }
        if (loser == &lane && item.droppable && lane.droppable == 0) {
            // The newcomer is its recipient's only automatic send: it goes itself.
            ++m_dropped;
            if (!lane.inTurn)
                forget(lane);
            if (item.done)
                item.done(false);
            return;
        }
        // Without a loser everything waiting is the operator's or a join, and so is the
        // newcomer: it waits past the bound.
        if (loser)
            dropFrom(*loser);
    }
    push(lane, std::move(item));
    m_peakLength = std::max(m_peakLength, m_length);
    schedule();
}

void SendQueue::deliver(Item &item)
{
    // WSock refuses a send without a connection (raising Error), as it does for one that
    // closed while the last packets it brought were being handled: such a send did not go out.
    const bool connected = m_ycht->isConnected();
    if (connected) {
        ++m_sent;
        if (item.kind == Kind::PrivateMessage)
            m_acquaintances.sentTo(item.target, m_clock());
    } else {
        ++m_refused;
    }
    switch (item.kind) {
    case Kind::PrivateMessage:
        m_ycht->ychtSendPrivateMessage(item.target, item.text);
        break;
    case Kind::Message:
        m_ycht->ychtSendMessage(item.text);
        break;
    case Kind::Join:
        m_ycht->ychtJoinRoom(item.target);
        break;
    }
    if (item.done)
        item.done(connected);
}

void SendQueue::drain()
{
    m_drainTimer->stop();
    while (m_length > 0) {
        if (!m_ycht->isConnected()) {
            clear();
            return;
        }
        if (!m_bucket.take(m_clock()))
            break;
        Item item = takeNext();
        if (item.kind == Kind::Join) {
            item.target = m_joinRoom;
            m_joinWaiting = false;
        }
        deliver(item);
    }
    schedule();
}

void SendQueue::clear()
{
    m_drainTimer->stop();
    // Taken out first: a listener told of its discarded send may send again.
    std::unordered_map<QString, std::unique_ptr<Lane>> lanes;
    lanes.swap(m_lanes);
    m_turns.clear();
    m_strangerTurns.clear();
    m_byFirstMet.clear();
    m_byDroppable.clear();
    m_maxDroppable = 0;
    m_joinWaiting = false;
    m_discarded += quint64(m_length);
    m_length = 0;
    for (auto &[key, lane] : lanes) {
        for (Item &item : lane->items) {
            if (item.done)
                item.done(false);
        }
    }
}

void SendQueue::schedule()
{
    if (m_length == 0) {
        m_drainTimer->stop();
        return;
    }
    if (!m_drainTimer->isActive())
        m_drainTimer->start(int(std::max<qint64>(1, m_bucket.msUntilToken(m_clock()))));
}

SendQueue::Lane &SendQueue::laneFor(const Item &item)
{
    // Messages to the room and joins keep their order in one lane; a user's lane is named in
    // any letter case.
    const QString key = item.kind == Kind::PrivateMessage
        ? QLatin1Char('@') + item.target.toCaseFolded()
        : QStringLiteral("#room");
    std::unique_ptr<Lane> &lane = m_lanes[key];
    if (!lane) {
        lane = std::make_unique<Lane>();
        lane->key = key;
        lane->room = item.kind != Kind::PrivateMessage;
        lane->firstMet = lane->room ? 0 : m_acquaintances.firstMet(item.target);
    }
    return *lane;
}

void SendQueue::push(Lane &lane, Item item)
{
    const bool droppable = item.droppable;
    lane.items.push_back(std::move(item));
    ++m_length;
    if (droppable)
        setDroppable(lane, lane.droppable + 1);
    if (!lane.inTurn) {
        lane.inTurn = true;
        lane.stranger = !lane.room && !m_acquaintances.isAcquainted(lane.items.back().target);
        enterTurn(lane);
    }
}

void SendQueue::enterTurn(Lane &lane)
{
    // A user the bot answered before goes ahead of the strangers, unless he writes faster than
    // the per-user limit: busy users take their turns with everyone else.
    if (!lane.room && !lane.stranger && lane.droppable < FloodCount && !m_strangerTurns.empty()
        && !(m_senders.mayHoldBack(m_clock())
            && m_senders.holdsBack(lane.key.mid(1), m_clock()))) {
        lane.turn = m_turns.insert(m_strangerTurns.front()->turn, &lane);
        return;
    }
    lane.turn = m_turns.insert(m_turns.end(), &lane);
    if (lane.stranger)
        m_strangerTurns.push_back(&lane);
}

SendQueue::Item SendQueue::takeNext()
{
    // Lanes emptied by drops give up their turn here.
    for (;;) {
        Lane *lane = m_turns.front();
        m_turns.pop_front();
        // Strangers' lanes keep their order and only ever leave from the front.
        if (lane->stranger)
            m_strangerTurns.pop_front();
        if (lane->items.empty()) {
            lane->inTurn = false;
            forget(*lane);
            continue;
        }
        Item item = std::move(lane->items.front());
        lane->items.pop_front();
        --m_length;
        if (item.droppable)
            setDroppable(*lane, lane->droppable - 1);
        if (lane->items.empty()) {
            lane->inTurn = false;
            forget(*lane);
        } else {
            enterTurn(*lane);
        }
        return item;
    }
}

void SendQueue::dropFrom(Lane &lane)
{
    // The operator's sends stand among the automatic ones only where the operator wrote to
    // the same user while answers waited: few.
    const auto oldest = std::find_if(
        lane.items.begin(), lane.items.end(), [](const Item &i) { return i.droppable; });
    if (oldest == lane.items.end())
        return;
    Done done = std::move(oldest->done);
    if (oldest == lane.items.begin())
        lane.items.pop_front();
    else
        lane.items.erase(oldest);
    --m_length;
    ++m_dropped;
    setDroppable(lane, lane.droppable - 1);
    // An empty lane stays in turn until its turn comes, and is forgotten then.
    if (done)
        done(false);
}

void SendQueue::setDroppable(Lane &lane, int count)
{
    if (lane.droppable == 0 && count > 0)
        m_byFirstMet.emplace(lane.firstMet, &lane);
    else if (lane.droppable > 0 && count == 0)
        m_byFirstMet.erase(lane.firstMet);
    if (lane.droppable > 0)
        m_byDroppable[size_t(lane.droppable)].erase(lane.byDroppable);
    lane.droppable = count;
    if (count > 0) {
        if (m_byDroppable.size() <= size_t(count))
            m_byDroppable.resize(size_t(count) + 1);
        std::list<Lane *> &bucket = m_byDroppable[size_t(count)];
        lane.byDroppable = bucket.insert(bucket.end(), &lane);
        m_maxDroppable = std::max(m_maxDroppable, count);
    }
    // Counts move by one, so the largest moves down one step at a time.
    while (m_maxDroppable > 0 && m_byDroppable[size_t(m_maxDroppable)].empty())
        --m_maxDroppable;
}

SendQueue::Lane *SendQueue::mostDroppable() const
{
    return m_maxDroppable > 0 ? m_byDroppable[size_t(m_maxDroppable)].front() : nullptr;
}

SendQueue::Lane *SendQueue::fullestHeldBack() const
{
    // Every lane here holds an automatic send, so there are no more of them than the bound.
    const qint64 now = m_clock();
    if (!m_senders.mayHoldBack(now))
        return nullptr;
    for (int count = m_maxDroppable; count > 0; --count) {
        for (Lane *lane : m_byDroppable[size_t(count)]) {
            if (!lane->room && m_senders.holdsBack(lane->key.mid(1), now))
                return lane;
        }
    }
    return nullptr;
}

SendQueue::Lane *SendQueue::newestDroppable() const
{
    return m_byFirstMet.empty() ? nullptr : m_byFirstMet.rbegin()->second;
}

void SendQueue::forget(Lane &lane)
{
    if (lane.inTurn || !lane.items.empty())
        return;
    const QString key = lane.key; // the lane goes with the erase
    m_lanes.erase(key);
}
