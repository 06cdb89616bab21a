#include "server/tokenstore.h"

#include <QRandomGenerator>

namespace {

constexpr int TokenBytes = 24;

} // namespace

TokenStore::TokenStore(int lifetimeMs, int capacity)
    : m_lifetimeMs(lifetimeMs)
    , m_capacity(std::max(1, capacity))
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
    while (int(m_order.size()) >= m_capacity) {
        m_tokens.remove(m_order.front());
        m_order.pop_front();
    }
    QByteArray token;
    do {
        token = randomHex(TokenBytes);
    } while (m_tokens.contains(token));
    m_tokens.insert(token, Ticket { userKey, m_clock.elapsed() + m_lifetimeMs });
    m_order.push_back(token);
    return token;
}

bool TokenStore::take(const QByteArray &token, const QString &userKey)
{
    prune();
    const auto it = m_tokens.constFind(token);
    if (it == m_tokens.cend())
        return false;
    const bool good = it->userKey == userKey;
    m_tokens.erase(it);
    // Its entry in m_order goes when it reaches the front.
    return good;
}

void TokenStore::prune()
{
    const qint64 now = m_clock.elapsed();
    while (!m_order.empty()) {
        const auto it = m_tokens.constFind(m_order.front());
        if (it != m_tokens.cend() && it->expires > now)
            break;
        if (it != m_tokens.cend())
            m_tokens.erase(it);
        m_order.pop_front();
    }
}
