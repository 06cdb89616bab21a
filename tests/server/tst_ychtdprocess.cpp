// The ychtd program under attack, run as a child process with a small descriptor limit, its log
// on a pipe nobody reads, or stopped for a while; good members chat through it all. (What the
// listener does when accepting fails all the same: tst_connectionlistener.)
#include "tests/support/serverfixture.h"
#include "tests/support/ychtdoutput.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

namespace {

// One ychtd child on free loopback ports.
class Ychtd
{
public:
    int fileLimit = 0;
    // When set, the child's standard error goes there instead of to a pipe this process reads.
    int stderrFd = -1;

    ~Ychtd()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGCONT);
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    bool start(const QStringList &arguments)
    {
        if (stderrFd >= 0)
            m_process.setStandardErrorFile(QProcess::nullDevice());
        const int limit = fileLimit;
        const int errFd = stderrFd;
        m_process.setChildProcessModifier([limit, errFd] {
            if (limit > 0) {
                const rlimit r { rlim_t(limit), rlim_t(limit) };
                ::setrlimit(RLIMIT_NOFILE, &r);
            }
            if (errFd >= 0)
                ::dup2(errFd, 2);
        });
        const QStringList lines
            = startYchtd(m_process, QStringLiteral(YCHTD_PATH), arguments, 20000);
        if (lines.size() < 2)
            return false;
        m_login = listenerAddress(lines[0]);
        m_chat = listenerAddress(lines[1]);
        return true;
    }

    pid_t pid() const { return pid_t(m_process.processId()); }
    quint16 loginPort() const { return listenerPort(m_login); }
    quint16 chatPort() const { return listenerPort(m_chat); }
    QByteArray log() { return m_log += m_process.readAllStandardError(); }

    // Descriptors the child has open.
    int openFiles() const
    {
        return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid()))
                       .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)
                       .size());
    }

    std::unique_ptr<WSock> client(const QString &user) const
    {
        auto c = std::make_unique<WSock>();
        c->setServer_Login(m_login);
        c->setServer_Chat(m_chat);
        c->setLogin_Username(user);
        c->setLogin_Password(QStringLiteral("secret"));
        return c;
    }

    std::unique_ptr<WSock> loggedIn(const QString &user) const
    {
        auto c = client(user);
        QSignalSpy connected(c.get(), &WSock::Connected);
        c->ychtConnect();
        if (!connected.wait(20000) || connected.constFirst().constFirst() != true)
            return nullptr;
        return c;
    }

private:
    QProcess m_process;
    QString m_login;
    QString m_chat;
    QByteArray m_log;
};

// Plain connections that log in to nothing, from one loopback address.
class Attacker
{
public:
    Attacker(const QHostAddress &from, quint16 port, int count)
    {
        for (int i = 0; i < count; ++i) {
            auto *s = new QTcpSocket;
            m_sockets.emplace_back(s);
            s->bind(from, 0);
            s->connectToHost(QHostAddress::LocalHost, port);
        }
    }
    int connected() const
    {
        return int(std::count_if(m_sockets.cbegin(), m_sockets.cend(),
            [](const auto &s) { return s->state() == QAbstractSocket::ConnectedState; }));
    }
    void release()
    {
        for (auto &s : m_sockets)
            s->abort();
        m_sockets.clear();
    }

private:
    std::vector<std::unique_ptr<QTcpSocket>> m_sockets;
};

bool chatPair(Ychtd &ychtd, std::unique_ptr<WSock> *alice, std::unique_ptr<WSock> *bobby)
{
    *alice = ychtd.loggedIn(QStringLiteral("alice"));
    *bobby = ychtd.loggedIn(QStringLiteral("bobby"));
    return *alice && *bobby && joined(alice->get(), QStringLiteral("Lounge"))
        && joined(bobby->get(), QStringLiteral("Lounge"));
}

} // namespace

class tst_YchtdProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { std::signal(SIGPIPE, SIG_IGN); }

    // A limit set above what the descriptors allow is lowered to what fits, so that the attacker
    // takes every connection there is but accepting never runs out of descriptors; once the
    // attacker lets go, both ports serve again.
    void descriptorFloodNeverStopsTheListeners()
    {
        Ychtd ychtd;
        ychtd.fileLimit = 64;
        QVERIFY(ychtd.start({ QStringLiteral("--max-connections"), QStringLiteral("1000"),
            QStringLiteral("--max-per-address"), QStringLiteral("1000") }));
        QTRY_VERIFY(ychtd.log().contains("is lowered to that"));
        const int idle = ychtd.openFiles();
        {
            Attacker onLogin(QHostAddress(QHostAddress::LocalHost), ychtd.loginPort(), 80);
            Attacker onChat(QHostAddress(QHostAddress::LocalHost), ychtd.chatPort(), 80);
            QTRY_VERIFY_WITH_TIMEOUT(ychtd.log().contains("refused: "), 20000);
            QVERIFY(ychtd.openFiles() < 64);
            onLogin.release();
            onChat.release();
        }
        // The server has seen them go.
        QTRY_VERIFY_WITH_TIMEOUT(ychtd.openFiles() <= idle, 20000);
        std::unique_ptr<WSock> alice;
        std::unique_ptr<WSock> bobby;
        QVERIFY2(chatPair(ychtd, &alice, &bobby), ychtd.log().right(3000).constData());
        QVERIFY(hears(alice.get(), bobby.get(), QStringLiteral("back again"), 20000));
        QVERIFY(!ychtd.log().contains("cannot accept"));
    }

    // With the limits below the descriptors (the default), the excess is refused at once; with
    // a limit per address, members elsewhere log in and chat during the attack.
    void connectionLimitsShieldMembersDuringAnAttack()
    {
        Ychtd ychtd;
        ychtd.fileLimit = 64;
        QVERIFY(ychtd.start({ QStringLiteral("--max-per-address"), QStringLiteral("16") }));
        Attacker attack(QHostAddress(QStringLiteral("127.0.0.2")), ychtd.chatPort(), 60);
        QTRY_VERIFY_WITH_TIMEOUT(ychtd.log().count("refused: ") >= 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(attack.connected(), 16, 20000);
        std::unique_ptr<WSock> alice;
        std::unique_ptr<WSock> bobby;
        QVERIFY(chatPair(ychtd, &alice, &bobby));
        QVERIFY(hears(alice.get(), bobby.get(), QStringLiteral("under fire"), 20000));
        QVERIFY(ychtd.openFiles() < 64);
        QVERIFY(!ychtd.log().contains("cannot accept"));
    }

    // A stranger who logs in under the bot's name: without accounts anyone may give any name,
    // so the bot keeps it; with accounts the password proves who is who, and the new login
    // takes the name over.
    void aNameOnlineIsTakenOverOnlyWithAccounts_data()
    {
        QTest::addColumn<bool>("withAccounts");
        QTest::newRow("without accounts: the first keeps it") << false;
        QTest::newRow("with accounts: the new login takes it") << true;
    }
    void aNameOnlineIsTakenOverOnlyWithAccounts()
    {
        QFETCH(bool, withAccounts);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QStringList arguments;
        if (withAccounts) {
            const QString path = dir.filePath(QStringLiteral("accounts.txt"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("natbot:secret\nbobby:secret\n");
            file.close();
            arguments = QStringList { QStringLiteral("--accounts"), path };
        }
        Ychtd ychtd;
        QVERIFY(ychtd.start(arguments));
        auto bot = ychtd.loggedIn(QStringLiteral("natbot"));
        auto bobby = ychtd.loggedIn(QStringLiteral("bobby"));
        QVERIFY(bot && bobby);
        QSignalSpy botErrors(bot.get(), &WSock::Error);

        auto stranger = ychtd.client(QStringLiteral("NatBot"));
        QSignalSpy strangerConnected(stranger.get(), &WSock::Connected);
        QSignalSpy strangerErrors(stranger.get(), &WSock::Error);
        stranger->ychtConnect();
        QVERIFY(strangerConnected.wait(20000));
        QCOMPARE(strangerConnected.constFirst().constFirst().toBool(), withAccounts);
        if (withAccounts) {
            QTRY_COMPARE_WITH_TIMEOUT(botErrors.size(), 1, 20000);
            QCOMPARE(botErrors.constFirst().constFirst().toString(),
                QStringLiteral("Logged off: you logged in from another place."));
            QTRY_VERIFY_WITH_TIMEOUT(!bot->isConnected(), 20000);
        } else {
            QCOMPARE(strangerErrors.constFirst().constFirst().toString(),
                QStringLiteral("Login refused: that name is in use."));
            QVERIFY(bot->isConnected());
            QVERIFY(botErrors.isEmpty());
        }
        // Whoever holds the name now hears what is told to it.
        WSock *holder = withAccounts ? stranger.get() : bot.get();
        QSignalSpy heard(holder, &WSock::ReceivedPrivateMessage);
        bobby->ychtSendPrivateMessage(QStringLiteral("natbot"), QStringLiteral("who are you?"));
        QVERIFY(heard.wait(20000));
        QCOMPARE(heard.constFirst().at(1).toString(), QStringLiteral("who are you?"));
    }

    // Standard error is a pipe nobody reads: once it is full, lines wait in the server's buffer
    // (and beyond that are dropped), and serving never waits for them.
    void unreadLogNeverStopsTheChat()
    {
        int fds[2];
        QVERIFY(::pipe2(fds, O_CLOEXEC) == 0);
        ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
        int pipeSize = ::fcntl(fds[1], F_GETPIPE_SZ);
        Ychtd ychtd;
        ychtd.stderrFd = fds[1];
        QVERIFY(ychtd.start({}));
        ::close(fds[1]);

        // Logins and logouts until the pipe takes no more, and some more after that.
        int inPipe = 0;
        int extra = 0;
        for (int i = 0; i < 400 && extra < 20; ++i) {
            auto c = ychtd.loggedIn(QStringLiteral("user%1").arg(i));
            QVERIFY(c);
            c->ychtClose();
            QVERIFY(::ioctl(fds[0], FIONREAD, &inPipe) == 0);
            if (inPipe > pipeSize - 256)
                ++extra;
        }
        QCOMPARE(extra, 20);

        std::unique_ptr<WSock> alice;
        std::unique_ptr<WSock> bobby;
        QVERIFY(chatPair(ychtd, &alice, &bobby));
        for (int i = 0; i < 20; ++i)
            QVERIFY(hears(alice.get(), bobby.get(), QStringLiteral("line %1").arg(i), 20000));

        // Read again, the log catches up: the lines written meanwhile waited.
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
        QByteArray log;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                char buffer[4096];
                ssize_t n;
                while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
                    log.append(buffer, n);
                return log.contains("disconnection of user") && log.contains("bobby joined Lounge");
            }(),
            20000);
        ::close(fds[0]);
    }

    // The server stands still for three seconds while a member goes on sending ten messages a
    // second; what piled up meanwhile is read at once and is no flood.
    void stallLosesNoMessage()
    {
        Ychtd ychtd;
        QVERIFY(ychtd.start({ QStringLiteral("--flood"), QStringLiteral("20") }));
        std::unique_ptr<WSock> alice;
        std::unique_ptr<WSock> bobby;
        QVERIFY(chatPair(ychtd, &alice, &bobby));
        QSignalSpy heard(bobby.get(), &WSock::ReceivedMessage);
        QSignalSpy warned(alice.get(), &WSock::Error);

        constexpr int Total = 60;
        int sent = 0;
        QTimer pace;
        pace.setInterval(100);
        connect(&pace, &QTimer::timeout, this, [&] {
            alice->ychtSendMessage(QStringLiteral("message %1").arg(sent));
            if (++sent == 10) {
                ::kill(ychtd.pid(), SIGSTOP);
                QTimer::singleShot(3000, this, [&] { ::kill(ychtd.pid(), SIGCONT); });
            }
            if (sent == Total)
                pace.stop();
        });
        pace.start();
        QTRY_COMPARE_WITH_TIMEOUT(heard.size(), Total, 30000);
        for (int i = 0; i < Total; ++i)
            QCOMPARE(heard.at(i).at(1).toString(), QStringLiteral("message %1").arg(i));
        QVERIFY(warned.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_YchtdProcess)
#include "tst_ychtdprocess.moc"
