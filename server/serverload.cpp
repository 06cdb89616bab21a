/*
 * Counts open connections overall and per address key, and turns peer addresses into those keys.
 * Each admit is paired with a release of the same key. A release for a key with no count does
 * nothing, so an extra release cannot push the totals below zero.
 */
#include "server/serverload.h"

#include <QDir>

#include <algorithm>

ServerLoad::ServerLoad(int maxConnections, int maxPerAddress)
    : m_maxConnections(maxConnections)
    , m_maxPerAddress(maxPerAddress)
{
    m_clock.start();
}

QHostAddress ServerLoad::addressKey(const QHostAddress &peer)
{
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4);
    if (peer.protocol() != QAbstractSocket::IPv6Protocol)
        return peer;
    Q_IPV6ADDR bytes = peer.toIPv6Address();
    // Zeroing the last eight bytes keeps only the /64 network prefix, so every host in that
    // network shares one key.
    for (int i = 8; i < 16; ++i)
        bytes[i] = 0;
    return QHostAddress(bytes);
}

int ServerLoad::openDescriptors()
{
#ifdef Q_OS_LINUX
    const QDir fds(QStringLiteral("/proc/self/fd"));
    if (fds.exists()) {
        // The listing's own descriptor is among them.
        return int(fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size())
            - 1;
    }
#endif
    return -1;
}

bool ServerLoad::admit(const QHostAddress &key)
{
    // The global limit is checked first. A per-address entry is created only for an admitted
    // connection, so a refused key leaves no entry behind.
    if (m_connections >= m_maxConnections)
        return false;
    auto it = m_perAddress.find(key);
    if (it != m_perAddress.end() && *it >= m_maxPerAddress)
        return false;
    if (it == m_perAddress.end())
        it = m_perAddress.insert(key, 0);
    ++*it;
    ++m_connections;
    return true;
}

void ServerLoad::release(const QHostAddress &key)
{
    const auto it = m_perAddress.find(key);
    if (it == m_perAddress.end())
        return;
    --m_connections;
    // The entry goes once its count reaches zero, so the hash holds only keys with open
    // connections.
    if (--*it <= 0)
        m_perAddress.erase(it);
}

