#include "server/connectionlistener.h"

#include <QSocketNotifier>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace {

// Accepted in one go at most, so that a busy port leaves the rest of the server its turn.
constexpr int AcceptsPerWake = 64;

} // namespace

ConnectionListener::ConnectionListener(QObject *parent)
    : QObject(parent)
    , m_retry(new QTimer(this))
{
    m_retry->setSingleShot(true);
    m_retry->setInterval(RetryMs);
    connect(m_retry, &QTimer::timeout, this, [this] {
        if (m_notifier)
            m_notifier->setEnabled(true);
        acceptPending();
    });
}

ConnectionListener::~ConnectionListener()
{
    close();
}

bool ConnectionListener::listen(const QHostAddress &address, quint16 port)
{
    close();
    if (!m_server.listen(address, port))
        return false;
#ifdef Q_OS_UNIX
    // QTcpServer keeps the port; the accepting is done here.
    m_server.pauseAccepting();
    m_notifier = new QSocketNotifier(m_server.socketDescriptor(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ConnectionListener::acceptPending);
#endif
    return true;
}

void ConnectionListener::close()
{
    m_retry->stop();
    delete m_notifier;
    m_notifier = nullptr;
    m_server.close();
}

void ConnectionListener::discard(qintptr descriptor)
{
#ifdef Q_OS_UNIX
    ::close(int(descriptor));
#else
    Q_UNUSED(descriptor);
#endif
}

int ConnectionListener::acceptOne(sockaddr_storage *address)
{
#ifdef Q_OS_UNIX
    socklen_t length = sizeof *address;
    return ::accept4(int(m_server.socketDescriptor()), reinterpret_cast<sockaddr *>(address),
        &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
#else
    Q_UNUSED(address);
    return -1;
#endif
}

void ConnectionListener::acceptPending()
{
#ifdef Q_OS_UNIX
    if (!m_notifier)
        return;
    for (int i = 0; i < AcceptsPerWake && m_notifier && m_notifier->isEnabled(); ++i) {
        sockaddr_storage address {};
        const int fd = acceptOne(&address);
        if (fd < 0) {
            const int error = errno;
            // Gone from the queue before it was taken, or interrupted: the next one.
            if (error == EINTR || error == ECONNABORTED)
                continue;
            if (error == EAGAIN || error == EWOULDBLOCK)
                return;
            // No descriptor or no memory left (or anything unforeseen): the pending connections
            // wait in the kernel's queue until it is tried again.
            m_notifier->setEnabled(false);
            m_retry->start();
            Q_EMIT acceptFailed(QString::fromLocal8Bit(std::strerror(error)));
            return;
        }
        QHostAddress peer;
        quint16 peerPort = 0;
        if (address.ss_family == AF_INET || address.ss_family == AF_INET6) {
            peer.setAddress(reinterpret_cast<const sockaddr *>(&address));
            peerPort = address.ss_family == AF_INET
                ? ntohs(reinterpret_cast<const sockaddr_in *>(&address)->sin_port)
                : ntohs(reinterpret_cast<const sockaddr_in6 *>(&address)->sin6_port);
        }
        Q_EMIT accepted(fd, peer, peerPort);
    }
#endif
}
