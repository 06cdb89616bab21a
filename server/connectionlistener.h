#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

class QSocketNotifier;
class QTimer;
struct sockaddr_storage;

// A listening port that accepts by itself instead of through QTcpServer, which on running out
// of descriptors either retries at once for ever (a busy loop) or stops accepting for good.
// Here a failed accept pauses the port for a moment and then tries again, and each accepted
// descriptor is offered as it is, so that a connection to be refused costs no socket object.
// (The accepting is POSIX; elsewhere the port listens and accepts nothing.)
class ConnectionListener : public QObject
{
    Q_OBJECT

public:
    static constexpr int RetryMs = 100;

    explicit ConnectionListener(QObject *parent = nullptr);
    ~ConnectionListener() override;

    bool listen(const QHostAddress &address, quint16 port);
    void close();
    bool isListening() const { return m_server.isListening(); }
    QHostAddress serverAddress() const { return m_server.serverAddress(); }
    quint16 serverPort() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }

    // Closes a descriptor that accepted() offered and nobody took.
    static void discard(qintptr descriptor);

Q_SIGNALS:
    // A new connection's descriptor, taken over by the receiver (into a QTcpSocket, or
    // discard()); handled before the next one is accepted.
    void accepted(qintptr descriptor, const QHostAddress &peer, quint16 peerPort);
    // Accepting failed (no descriptor left, or no memory); the port pauses for RetryMs.
    void acceptFailed(const QString &why);

protected:
    // One accept on the listening descriptor: the new descriptor and its peer's address, or
    // -1 with errno set. Tests stand in for the system here.
    virtual int acceptOne(sockaddr_storage *address);

private:
    void acceptPending();

    QTcpServer m_server;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_retry;
};
