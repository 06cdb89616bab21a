/*
 * Builds the two kinds of connection object and keeps each chat session's share of the shared
 * ServerLoad totals in step with its socket. Each counted figure is kept as a delta: countBacklog
 * and countUnfinished add the change since their last call to the shared sum. The destructors
 * subtract what is still counted and give back the address slot, so the totals stay right however
 * a connection ends.
 */
#include "server/serverconnections.h"

#include "server/httplogin.h"
#include "server/serverload.h"
#include "server/serversettings.h"

#include <QTcpSocket>
#include <QTimer>

namespace {

QString peerOf(const QTcpSocket *socket)
{
    return hostOf(socket->peerAddress()) + QLatin1Char(':') + QString::number(socket->peerPort());
}

} // namespace

QString hostOf(const QHostAddress &address)
{
    // IPv6 goes in brackets so that the ':' peerOf puts before the port cannot be mistaken for
    // part of the address.
    return address.protocol() == QAbstractSocket::IPv6Protocol
        ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
        : address.toString();
}

ServerSession::ServerSession(QTcpSocket *s, std::shared_ptr<ServerLoad> load,
    const QHostAddress &key, const ServerSettings &settings, qint64 now, QObject *parent)
    : QObject(parent)
    , socket(s)
    , reader(MaxLoginPayload)
    , loginTimer(new QTimer(this))
    , peer(peerOf(s))
    , addressKey(key)
    , lastPacketMs(now)
    , flood(std::max(1, settings.floodLimit),
          qint64(std::max(1, settings.floodLimit)) * FloodBurstSeconds, now)
    , lastDrainedMs(now)
    , m_load(std::move(load))
    , m_backlogLimit(settings.writeBacklogLimit)
{
    // The session owns the socket from here on, so deleting the session also deletes the socket.
    socket->setParent(this);
    // Qt reads no further ahead than one packet, so a flooding peer waits in its own buffers;
    // before the login, that is one short login packet.
    socket->setReadBufferSize(Ycht::HeaderSize + MaxLoginPayload);
    loginTimer->setSingleShot(true);
    // Each write the peer takes shrinks the queue, so the shared total is recounted and the time
    // of the last drain is refreshed.
    connect(socket, &QTcpSocket::bytesWritten, this, [this] {
        countBacklog();
        lastDrainedMs = m_load->now();
    });
}

ServerSession::~ServerSession()
{
    m_load->unfinishedBytes -= m_countedUnfinished;
    m_load->backlogBytes -= m_countedBacklog;
    m_load->release(addressKey);
}

void ServerSession::deliver(const QByteArray &packet)
{
    // Once backlogExceeded has been emitted nothing more is queued, so a client that does not read
    // cannot grow its queue while it waits to be dropped.
    if (state == State::Closing || m_backlogSignalled)
        return;
    // A queue that starts now has not been waiting.
    if (m_countedBacklog == 0)
        lastDrainedMs = m_load->now();
    socket->write(packet);
    countBacklog();
    // The limit is checked after the write, so the queue can pass it by one packet; the signal
    // fires only once per session.
    if (socket->bytesToWrite() > m_backlogLimit) {
        m_backlogSignalled = true;
        Q_EMIT backlogExceeded();
    }
}

void ServerSession::countBacklog()
{
    const qint64 queued = socket->bytesToWrite();
    m_load->backlogBytes += queued - m_countedBacklog;
    m_countedBacklog = queued;
}

void ServerSession::countUnfinished()
{
    const qint64 held = reader.unfinishedMemory();
    m_load->unfinishedBytes += held - m_countedUnfinished;
    m_countedUnfinished = held;
}

LoginConnection::LoginConnection(
    QTcpSocket *s, std::shared_ptr<ServerLoad> load, const QHostAddress &key, QObject *parent)
    : QObject(parent)
    , socket(s)
    , timer(new QTimer(this))
    , peer(peerOf(s))
    , m_load(std::move(load))
    , m_addressKey(key)
{
    socket->setParent(this);
    socket->setReadBufferSize(HttpLogin::MaxRequestHead);
    timer->setSingleShot(true);
}

LoginConnection::~LoginConnection()
{
    // Gives back this address's slot in the shared connection count.
    m_load->release(m_addressKey);
}
