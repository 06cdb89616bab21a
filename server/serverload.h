#pragma once

#include "core/tokenbucket.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>

// What all connections together hold: how many are open from where, and the bytes of unfinished
// incoming packets and of outgoing queues. Shared by the server and its connections, so that a
// connection gives its share back whenever it goes, the server's teardown included.
class ServerLoad
{
public:
    ServerLoad(int maxConnections, int maxPerAddress);

    // The address that counts against the per-address limit: IPv4 as it is (also when mapped
    // into IPv6), IPv6 by its /64 network, since one host usually holds a whole one.
    static QHostAddress addressKey(const QHostAddress &peer);

    // Whether one more connection from the key may stay; if so it is counted until released.
    bool admit(const QHostAddress &key);
    void release(const QHostAddress &key);
    int connections() const { return m_connections; }
    int connectionsFrom(const QHostAddress &key) const { return m_perAddress.value(key); }
    int maxConnections() const { return m_maxConnections; }
    void setMaxConnections(int max) { m_maxConnections = max; }

    // Descriptors this process has open now; -1 where that cannot be told.
    static int openDescriptors();
    int maxPerAddress() const { return m_maxPerAddress; }

    qint64 unfinishedBytes = 0;
    qint64 backlogBytes = 0;
    // The server's steady clock, in milliseconds since it started.
    qint64 now() const { return m_clock.elapsed(); }

private:
    QElapsedTimer m_clock;
    QHash<QHostAddress, int> m_perAddress;
    int m_connections = 0;
    int m_maxConnections;
    int m_maxPerAddress;
};

// The flood rule: a TokenBucket that refills at a member's allowed rate and holds this many
// seconds' worth. A client that keeps under the rate never runs dry, also when a stall (of the
// server, or of the network) hands the server seconds of its packets at once; a client that
// sends faster empties it and loses what it sends beyond the rate.
constexpr int FloodBurstSeconds = 3;

