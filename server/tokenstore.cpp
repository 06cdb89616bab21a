/*
 * Keeps login tickets in three structures that must agree: the ticket table keyed by token, each
 * user's tokens oldest first, and a deque of all tokens in order of issue. issue and take both
 * prune expired tickets from the front of the deque first. remove drops a token from the table and
 * from its user's list but leaves its deque entry, which prune or the rebuild in issue clears
 * later.
 */
#include "server/tokenstore.h"

#include <QRandomGenerator>

namespace {

// 24 random bytes become a 48-character hex token.
constexpr int TokenBytes = 24;

} // namespace

// Capacity and per-user count are raised to at least 1, so issue's evictions always leave room for
// the new ticket.
TokenStore::TokenStore(int lifetimeMs, int capacity, int perUser)
    : m_lifetimeMs(lifetimeMs)
    , m_capacity(std::max(1, capacity))
    , m_perUser(std::max(1, perUser))
{
    m_clock.start();
}

QByteArray TokenStore::randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator *rng = QRandomGenerator::system();
    for (char &b : raw)
        b = char(rng->bounded(256));
    return raw.toHex();
}

QByteArray TokenStore::issue(const QString &userKey)
{
    prune();
    // The user's own oldest first; another user's only when the store is full all the same.
    if (const auto mine = m_byUser.constFind(userKey);
        mine != m_byUser.cend() && mine->size() >= m_perUser) {
        const QByteArray oldest = mine->constFirst();
        remove(oldest);
    }
    // Entries of tickets already gone are popped here too; remove does nothing for them, so the
    // loop runs until a live ticket has been dropped or the order is empty.
    while (int(m_tokens.size()) >= m_capacity && !m_order.empty()) {
        const QByteArray oldest = m_order.front();
        m_order.pop_front();
        remove(oldest);
    }
    QByteArray token;
    // Drawn again only on the rare collision with a ticket still held.
    do {
        token = randomHex(TokenBytes);
    } while (m_tokens.contains(token));
    // Issued at 1000 ms with a lifetime of 300000 ms, the ticket is good until 301000 ms.
    m_tokens.insert(token, Ticket { userKey, m_clock.elapsed() + m_lifetimeMs });
    m_byUser[userKey].append(token);
    m_order.push_back(token);
    // Entries of spent or replaced tickets wait in the order until they reach its front;
    // when they are the most of it, it is rebuilt from the tickets still held.
    if (qsizetype(m_order.size()) > 2 * m_tokens.size() + 64) {
        std::deque<QByteArray> live;
        for (const QByteArray &t : m_order) {
            if (m_tokens.contains(t))
                live.push_back(t);
        }
        m_order.swap(live);
    }
    return token;
}

bool TokenStore::take(const QByteArray &token, const QString &userKey)
{
    prune();
    const auto it = m_tokens.constFind(token);
    if (it == m_tokens.cend())
        return false;
    // A token presented under the wrong user is still removed, so it cannot be tried again.
    const bool good = it->userKey == userKey;
    remove(token);
    return good;
}

void TokenStore::remove(const QByteArray &token)
{
    const auto it = m_tokens.constFind(token);
    if (it == m_tokens.cend())
        return;
    const auto user = m_byUser.find(it->userKey);
    if (user != m_byUser.end()) {
        user->removeOne(token);
        if (user->isEmpty())
            m_byUser.erase(user);
    }
    m_tokens.erase(it);
}

void TokenStore::prune()
{
    const qint64 now = m_clock.elapsed();
    while (!m_order.empty()) {
        const auto it = m_tokens.constFind(m_order.front());
        // Every ticket has the same lifetime, so issue order is also expiry order, and the first
        // live unexpired ticket ends the scan.
        if (it != m_tokens.cend() && it->expires > now)
            break;
        if (it != m_tokens.cend())
            remove(m_order.front());
        m_order.pop_front();
    }
}
