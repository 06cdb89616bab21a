/*
 * Tests ConnectionListener on loopback. One case connects a real client from a chosen source
 * address and checks the descriptor, peer address and port carried by the accepted signal. The
 * other replaces the accept step with one that fails with EMFILE, checks that retries are spaced
 * by about RetryMs, then lets accepting succeed and checks that the waiting connection arrives
 * while the listener is still listening. Each accepted descriptor is handed to discard when the
 * case ends.
 */
#include "server/connectionlistener.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <sys/socket.h>

#include <cerrno>

namespace {

// Accepting fails, as it does when no descriptor is left, until told otherwise.
class StarvedListener : public ConnectionListener
{
public:
    bool starved = true;
    int attempts = 0;
    QList<qint64> failedAt;
    QElapsedTimer clock;

protected:
    // While starved, records each attempt and its time since clock started, sets errno to EMFILE
    // and returns -1, as a failed accept would.
    int acceptOne(sockaddr_storage *address) override
    {
        if (!starved)
            return ConnectionListener::acceptOne(address);
        ++attempts;
        failedAt.append(clock.elapsed());
        errno = EMFILE;
        return -1;
    }
};

} // namespace

class tst_ConnectionListener : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void acceptsAndTellsThePeer()
    {
        ConnectionListener listener;
        QVERIFY(listener.listen(QHostAddress(QHostAddress::LocalHost), 0));
        QSignalSpy accepted(&listener, &ConnectionListener::accepted);
        QTcpSocket client;
        client.bind(QHostAddress(QStringLiteral("127.0.0.3")), 0);
        client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
        QVERIFY(accepted.wait(5000));
        // The accepted signal carries the descriptor, the peer address and the peer port in
        // arguments 0, 1 and 2.
        QCOMPARE(accepted.constFirst().at(1).value<QHostAddress>(),
            QHostAddress(QStringLiteral("127.0.0.3")));
        QCOMPARE(accepted.constFirst().at(2).value<quint16>(), client.localPort());
        // Closing the accepted descriptor is what the client's move to UnconnectedState below
        // waits for.
        ConnectionListener::discard(accepted.constFirst().constFirst().value<qintptr>());
        QTRY_COMPARE(client.state(), QAbstractSocket::UnconnectedState);
    }

    // Each failure pauses the port for a while, without a busy loop and without giving up; the
    // connection that waited is taken once accepting works again.
    void failedAcceptPausesAndResumes()
    {
        StarvedListener listener;
        listener.clock.start();
        QVERIFY(listener.listen(QHostAddress(QHostAddress::LocalHost), 0));
        QSignalSpy failed(&listener, &ConnectionListener::acceptFailed);
        QSignalSpy accepted(&listener, &ConnectionListener::accepted);
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
        QTRY_VERIFY_WITH_TIMEOUT(failed.size() >= 4, 10000);
        // Each failed accept emits acceptFailed exactly once, so the attempt count and the signal
        // count match.
        QCOMPARE(listener.attempts, int(failed.size()));
        // Gaps may fall 10% short of RetryMs to allow for timer slack; with a RetryMs of 500, each
        // gap must be at least 500 * 9 / 10 = 450 ms.
        for (qsizetype i = 1; i < listener.failedAt.size(); ++i)
            QVERIFY(listener.failedAt[i] - listener.failedAt[i - 1]
                >= ConnectionListener::RetryMs * 9 / 10);
        // The first argument of acceptFailed is an error text that must not be empty.
        QVERIFY(!failed.constFirst().constFirst().toString().isEmpty());

        // The client's connection stayed queued through the failures, so the next retry takes it.
        listener.starved = false;
        QVERIFY(accepted.wait(5000));
        QVERIFY(listener.isListening());
        ConnectionListener::discard(accepted.constFirst().constFirst().value<qintptr>());
    }
};

QTEST_GUILESS_MAIN(tst_ConnectionListener)
#include "tst_connectionlistener.moc"
