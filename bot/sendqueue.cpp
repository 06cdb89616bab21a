#include "bot/sendqueue.h"

#include "chat/wsock.h"

#include <QTimer>

#include <algorithm>
#include <utility>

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
    if (a.units < MinuteMs)
        return false;
    a.units -= MinuteMs;
    return true;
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

SendQueue::SendQueue(WSock *ycht, Clock clock, QObject *parent)
    : QObject(parent)
    , m_ycht(ycht)
    , m_clock(std::move(clock))
    , m_drainTimer(new QTimer(this))
{
    m_drainTimer->setSingleShot(true);
    connect(m_drainTimer, &QTimer::timeout, this, &SendQueue::drain);
    // What waits belongs to the connection that dropped.
    connect(m_ycht, &WSock::Connected, this, [this](bool isConnected) {
        if (!isConnected)
            clear();
    });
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

void SendQueue::sendPrivateMessage(const QString &user, const QString &text, Origin origin)
{
    submit({ Kind::PrivateMessage, user, text, origin == Automatic });
}

void SendQueue::sendMessage(const QString &text, Origin origin)
{
    submit({ Kind::Message, QString(), text, origin == Automatic });
}

void SendQueue::joinRoom(const QString &room, Origin origin)
{
    Q_UNUSED(origin);
    // A lost join would leave the bot in another room than it thinks: joins always wait. Only
    // the last one matters, so one that still waits takes the new room in its place.
    if (m_joinWaiting) {
        m_waitingJoinRoom = room;
        return;
    }
    submit({ Kind::Join, room, QString(), false });
}

bool SendQueue::answerAllowed(const QString &user)
{
    if (m_senders.admit(user, m_clock()))
        return true;
    ++m_unanswered;
    return false;
}

void SendQueue::submit(Item item)
{
    if (m_items.empty() && (!m_ycht->isConnected() || m_bucket.take(m_clock()))) {
        deliver(item);
        return;
    }
    if (int(m_items.size()) >= m_bound) {
        const auto oldest = std::find_if(
            m_items.begin(), m_items.end(), [](const Item &i) { return i.droppable; });
        if (oldest != m_items.end()) {
            m_items.erase(oldest);
            ++m_dropped;
        } else if (item.droppable) {
            // Everything waiting is the operator's or a join: the newcomer is the oldest
            // automatic send.
            ++m_dropped;
            return;
        }
    }
    if (item.kind == Kind::Join) {
        m_joinWaiting = true;
        m_waitingJoinRoom = item.target;
    }
    m_items.push_back(std::move(item));
    m_peakLength = std::max(m_peakLength, int(m_items.size()));
    schedule();
}

void SendQueue::deliver(const Item &item)
{
    if (m_ycht->isConnected())
        ++m_sent;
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
}

void SendQueue::drain()
{
    m_drainTimer->stop();
    while (!m_items.empty()) {
        if (!m_ycht->isConnected()) {
            clear();
            return;
        }
        if (!m_bucket.take(m_clock()))
            break;
        Item item = std::move(m_items.front());
        m_items.pop_front();
        if (item.kind == Kind::Join) {
            m_joinWaiting = false;
            item.target = std::exchange(m_waitingJoinRoom, QString());
        }
        deliver(item);
    }
    schedule();
}

void SendQueue::clear()
{
    m_discarded += m_items.size();
    m_items.clear();
    m_joinWaiting = false;
    m_waitingJoinRoom.clear();
    m_drainTimer->stop();
}

void SendQueue::schedule()
{
    if (m_items.empty()) {
        m_drainTimer->stop();
        return;
    }
    if (!m_drainTimer->isActive())
        m_drainTimer->start(int(std::max<qint64>(1, m_bucket.msUntilToken(m_clock()))));
}
