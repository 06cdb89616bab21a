// Attacks on ychtd at full size, on loopback, while a good pair of members chats through them:
// descriptor exhaustion, ten thousand logged-in holders of unfinished 64 KiB packets, ten
// thousand half-sent login packets, a ticket flood, a join-and-leave flood. The server runs as
// a child process; for each attack the program prints the server's peak and final resident
// memory, its CPU time, what the attack achieved, and the messages the good pair lost.
// Every loop is bounded in count and in time; every connection goes to 127.0.0.1 (from
// addresses of 127.0.0.0/8, so that the limit per address does not stop the attacker at once).
#include "bench/benchsupport.h"
#include "chat/wsock.h"
#include "ycht/ychtcodec.h"
#include "ycht/ychtlogin.h"
#include "ycht/ychtprotocol.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace Ycht;

namespace {

const QString Room = QStringLiteral("Lounge");

// --- The event loop, bounded ----------------------------------------------------------------

using Bench::spin;
using Bench::waitFor;

int raiseOwnFileLimit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
    return int(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
}

// --- The server child -----------------------------------------------------------------------

using Usage = Bench::ProcessUsage;

class Server
{
public:
    Server(const QString &logPath, int fileLimit, const QStringList &arguments)
        : m_logPath(logPath)
        , m_arguments(arguments)
    {
        m_process.setStandardErrorFile(logPath);
        m_process.setChildProcessModifier([fileLimit] {
            if (fileLimit > 0) {
                const rlimit r { rlim_t(fileLimit), rlim_t(fileLimit) };
                ::setrlimit(RLIMIT_NOFILE, &r);
            }
        });
    }

    ~Server()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    bool start()
    {
        const QStringList lines
            = startYchtd(m_process, QStringLiteral(YCHTD_PATH), m_arguments, 20000);
        if (lines.size() < 2)
            return false;
        loginPort = listenerPort(lines[0]);
        chatPort = listenerPort(lines[1]);
        return true;
    }

    Usage usage() const { return Bench::processUsage(m_process.processId()); }

    bool running() const { return m_process.state() == QProcess::Running; }
    QByteArray log() const
    {
        QFile file(m_logPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    qint64 logBytes() const { return QFileInfo(m_logPath).size(); }

    quint16 loginPort = 0;
    quint16 chatPort = 0;

private:
    QProcess m_process;
    QString m_logPath;
    QStringList m_arguments;
};

// --- The good pair --------------------------------------------------------------------------

// alice and bobby in one room, each saying ten lines a second to the other.
class GoodPair : public QObject
{
public:
    bool start(const Server &server)
    {
        for (int i = 0; i < 2; ++i) {
            auto &sock = m_socks[i];
            sock = std::make_unique<WSock>();
            sock->setServer_Login(QStringLiteral("127.0.0.1:%1").arg(server.loginPort));
            sock->setServer_Chat(QStringLiteral("127.0.0.1:%1").arg(server.chatPort));
            sock->setLogin_Username(i == 0 ? QStringLiteral("alice") : QStringLiteral("bobby"));
            sock->setLogin_Password(QStringLiteral("secret"));
            bool online = false;
            bool inRoom = false;
            connect(sock.get(), &WSock::Connected, this, [&online](bool up) { online = up; });
            connect(sock.get(), &WSock::RoomJoined, this, [&inRoom] { inRoom = true; });
            sock->ychtConnect();
            if (!waitFor([&] { return online; }, 20000))
                return false;
            sock->ychtJoinRoom(Room);
            if (!waitFor([&] { return inRoom; }, 20000))
                return false;
            disconnect(sock.get(), nullptr, this, nullptr);
            const QString other = i == 0 ? QStringLiteral("bobby") : QStringLiteral("alice");
            connect(sock.get(), &WSock::ReceivedMessage, this,
                [this, i, other](const QString &user, const QString &) {
                    if (user == other)
                        ++m_heard[i];
                });
            connect(sock.get(), &WSock::Connected, this, [this](bool up) {
                if (!up)
                    ++m_dropped;
            });
        }
        connect(&m_pace, &QTimer::timeout, this, [this] {
            for (int i = 0; i < 2; ++i) {
                m_socks[i]->ychtSendMessage(QStringLiteral("line %1").arg(m_said[i]));
                ++m_said[i];
            }
        });
        m_pace.start(100);
        return true;
    }

    void stop() { m_pace.stop(); }
    int said() const { return m_said[0] + m_said[1]; }
    int heard() const { return m_heard[0] + m_heard[1]; }
    int dropped() const { return m_dropped; }
    bool allHeard() const { return m_heard[0] == m_said[0] && m_heard[1] == m_said[1]; }

private:
    std::unique_ptr<WSock> m_socks[2];
    int m_said[2] = { 0, 0 };
    int m_heard[2] = { 0, 0 };
    int m_dropped = 0;
    QTimer m_pace;
};

// --- Attackers ------------------------------------------------------------------------------

// Source addresses 127.<net>.x.y, so many connections to each.
class Addresses
{
public:
    Addresses(int net, int perAddress)
        : m_net(net)
        , m_perAddress(perAddress)
    { }
    QHostAddress next()
    {
        const int host = m_count++ / m_perAddress + 1;
        return QHostAddress(quint32((127u << 24) | (quint32(m_net) << 16) | quint32(host)));
    }

private:
    int m_net;
    int m_perAddress;
    int m_count = 0;
};

// One attacking connection; its life is told through the flags.
class Attack : public QObject
{
public:
    enum class Kind { Plain, Holder, HalfLogin, Ticket, Hopper };

    Attack(Kind kind, const QHostAddress &from, const Server &server, const QByteArray &user)
        : m_kind(kind)
        , m_user(user)
        , m_from(from)
        , m_chatPort(server.chatPort)
    {
        connect(&m_socket, &QTcpSocket::connected, this, &Attack::onConnected);
        connect(&m_socket, &QTcpSocket::readyRead, this, &Attack::onReadyRead);
        connect(&m_socket, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState s) {
            if (s == QAbstractSocket::UnconnectedState)
                onClosed();
        });
        m_socket.bind(from, 0);
        const bool http = kind == Kind::Holder || kind == Kind::Ticket || kind == Kind::Hopper;
        m_socket.connectToHost(QHostAddress::LocalHost, http ? server.loginPort : server.chatPort);
    }

    void release() { m_socket.abort(); }
    void hop()
    {
        if (m_online)
            m_socket.write(BuildPacket(TypeCommand, (++m_hops % 2 ? "join A" : "join B")));
    }

    bool connected = false; // the TCP connection was made
    bool online = false; // logged in (holders, hoppers) or got a ticket (tickets)
    bool holding = false; // its unfinished packet is sent
    bool closed = false; // the connection is over
    bool ended = false; // nothing more will happen
    QByteArray cookies;

private:
    void onConnected()
    {
        connected = true;
        if (m_kind == Kind::Plain)
            return;
        if (m_kind == Kind::HalfLogin) {
            // A login packet of 1,000 bytes, 900 of them sent.
            QByteArray packet = BuildLongPacket(TypeLogin, QByteArray(1000, 'x'));
            m_socket.write(packet.left(HeaderSize + 900));
            holding = true;
            return;
        }
        if (m_cookies.isEmpty())
            m_socket.write(BuildLoginRequest(m_user, "secret", "localhost"));
        else
            m_socket.write(BuildLoginPacket(m_user, m_cookies));
    }

    void onReadyRead()
    {
        const QByteArray data = m_socket.readAll();
        if (m_cookies.isEmpty()) {
            m_reply += data;
            return;
        }
        for (const Packet &p : m_assembler.feed(data)) {
            if (p.type != TypeLogin || m_online)
                continue;
            m_online = online = true;
            if (m_kind == Kind::Holder) {
                // A message announcing 64 KiB, all but its last byte sent, never finished.
                static const QByteArray big
                    = BuildLongPacket(TypeMessage, "Lounge\x01" + QByteArray(65536 - 7, 'x'));
                static const QByteArray unfinished = big.chopped(1);
                m_socket.write(unfinished);
                holding = true;
            }
        }
    }

    void onClosed()
    {
        if (ended)
            return;
        if (m_cookies.isEmpty() && m_kind != Kind::Plain && m_kind != Kind::HalfLogin
            && connected) {
            m_cookies = ExtractCookies(m_reply);
            cookies = m_cookies;
            if (m_cookies == InvalidCookies) {
                m_cookies.clear();
                closed = ended = true;
                return;
            }
            if (m_kind == Kind::Ticket) {
                online = true;
                closed = ended = true;
                return;
            }
            connected = false;
            QTimer::singleShot(0, this, [this] {
                // From the same address as the login.
                m_socket.bind(m_from, 0);
                m_socket.connectToHost(QHostAddress::LocalHost, m_chatPort);
            });
            return;
        }
        closed = ended = true;
    }

    Kind m_kind;
    QByteArray m_user;
    QHostAddress m_from;
    quint16 m_chatPort;
    QTcpSocket m_socket;
    QByteArray m_reply;
    QByteArray m_cookies;
    PacketAssembler m_assembler;
    bool m_online = false;
    int m_hops = 0;
};

using Attacks = std::vector<std::unique_ptr<Attack>>;

int count(const Attacks &attacks, bool Attack::*flag)
{
    int n = 0;
    for (const auto &a : attacks)
        n += (a.get()->*flag) ? 1 : 0;
    return n;
}

// Starts `total` attacks, at most `inFlight` of them unfinished at a time (connecting or
// logging in), within `ms`. `settled` says when one no longer counts as in flight.
void launch(Attacks *attacks, int total, int inFlight, int ms,
    const std::function<std::unique_ptr<Attack>(int)> &make,
    const std::function<bool(const Attack &)> &settled)
{
    QElapsedTimer clock;
    clock.start();
    int started = 0;
    while (started < total && clock.elapsed() < ms) {
        int flying = 0;
        for (auto it = attacks->end() - std::min<qsizetype>(attacks->size(), inFlight * 2);
             it != attacks->end(); ++it)
            flying += settled(**it) ? 0 : 1;
        while (flying < inFlight && started < total) {
            attacks->push_back(make(started++));
            ++flying;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
}

// --- Scenarios ------------------------------------------------------------------------------

struct Scenario
{
    QString title;
    int fileLimit = 0;
    QStringList arguments;
    std::function<void(Server &, std::function<void(const QString &)>)> attack;
};

void report(const char *what, const QString &text)
{
    std::printf("  %-26s %s\n", what, qPrintable(text));
    std::fflush(stdout);
}

bool run(const Scenario &scenario, const QString &logPath)
{
    std::printf("== %s\n", qPrintable(scenario.title));
    std::printf("  ychtd %s%s\n", qPrintable(scenario.arguments.join(QLatin1Char(' '))),
        scenario.fileLimit > 0
            ? qPrintable(QStringLiteral(" (open files: %1)").arg(scenario.fileLimit))
            : "");
    QFile::remove(logPath);
    Server server(logPath, scenario.fileLimit, scenario.arguments);
    if (!server.start()) {
        std::printf("  the server did not start\n");
        return false;
    }
    GoodPair pair;
    if (!pair.start(server)) {
        std::printf("  the good pair could not log in\n");
        return false;
    }
    spin(1000);
    const Usage before = server.usage();
    const qint64 logBefore = server.logBytes();
    QElapsedTimer clock;
    clock.start();
    // Sampled while the attack runs: the most descriptors the server held.
    int mostFiles = before.files;
    QTimer sampler;
    QObject::connect(
        &sampler, &QTimer::timeout, [&] { mostFiles = std::max(mostFiles, server.usage().files); });
    sampler.start(200);

    scenario.attack(server, [](const QString &line) { report("", line); });

    sampler.stop();
    const Usage attacked = server.usage();
    const qint64 attackMs = clock.elapsed();
    // The attackers are gone; the server settles and gives memory back.
    spin(3000);
    const Usage settled = server.usage();
    spin(7000);
    pair.stop();
    waitFor([&] { return pair.allHeard(); }, 10000);
    const Usage after = server.usage();
    report("resident memory",
        QStringLiteral("%1 MiB before, %2 MiB peak, %3 MiB at the end of "
                       "the attack, %4 MiB 3 s and %5 MiB 10 s after")
            .arg(before.rssMiB, 0, 'f', 1)
            .arg(after.peakMiB, 0, 'f', 1)
            .arg(attacked.rssMiB, 0, 'f', 1)
            .arg(settled.rssMiB, 0, 'f', 1)
            .arg(after.rssMiB, 0, 'f', 1));
    report("server CPU",
        QStringLiteral("%1 s in %2 s of attack")
            .arg(attacked.cpuSeconds - before.cpuSeconds, 0, 'f', 2)
            .arg(attackMs / 1000.0, 0, 'f', 1));
    report("descriptors", QStringLiteral("%1 at most, %2 after").arg(mostFiles).arg(after.files));
    report("log",
        QStringLiteral("%1 KiB written during the attack")
            .arg((server.logBytes() - logBefore) / 1024.0, 0, 'f', 1));
    report("good pair",
        QStringLiteral("%1 messages sent, %2 lost, %3 disconnections")
            .arg(pair.said())
            .arg(pair.said() - pair.heard())
            .arg(pair.dropped()));
    if (!server.running())
        report("", QStringLiteral("THE SERVER DIED"));
    return true;
}

// A fresh login from 127.0.0.1 after the attack: how long until it works.
QString loginAfter(const Server &server)
{
    QElapsedTimer clock;
    clock.start();
    for (int attempt = 0; attempt < 60; ++attempt) {
        WSock carol;
        carol.setServer_Login(QStringLiteral("127.0.0.1:%1").arg(server.loginPort));
        carol.setServer_Chat(QStringLiteral("127.0.0.1:%1").arg(server.chatPort));
        carol.setLogin_Username(QStringLiteral("carol"));
        carol.setLogin_Password(QStringLiteral("secret"));
        carol.setAnswerTimeout(2000);
        int state = 0;
        QObject::connect(&carol, &WSock::Connected, [&state](bool up) { state = up ? 1 : -1; });
        QObject::connect(&carol, &WSock::Error, [&state] { state = -1; });
        carol.ychtConnect();
        waitFor([&] { return state != 0; }, 3000);
        if (state == 1)
            return QStringLiteral("logged in %1 ms after the attacker let go").arg(clock.elapsed());
        spin(200);
    }
    return QStringLiteral("NO LOGIN within %1 ms after the attacker let go").arg(clock.elapsed());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Attacks on ychtd at full size."));
    const QCommandLineOption holdersOption(QStringLiteral("holders"),
        QStringLiteral("Logged-in holders of unfinished packets, and half-sent logins (default "
                       "10000)."),
        QStringLiteral("n"), QStringLiteral("10000"));
    parser.addOption(holdersOption);
    const QCommandLineOption onlyOption(QStringLiteral("only"),
        QStringLiteral("Run only these attacks, by number from 1 (comma-separated)."),
        QStringLiteral("list"));
    parser.addOption(onlyOption);
    parser.addHelpOption();
    // Other benchmarks' arguments, passed to every program by scripts/bench.sh, are ignored.
    parser.parse(app.arguments());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp();
    const int ownFiles = raiseOwnFileLimit();
    const int holders
        = std::clamp(parser.value(holdersOption).toInt(), 1, std::max(1, ownFiles - 500));

    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("ychtd.log"));
    std::printf("own open-file limit %d; the server's as given per attack\n", ownFiles);

    std::vector<Scenario> scenarios;

    // 1 and 2: plain connections beyond an open-file limit of 1,024, held for three seconds, on
    // both ports; with the limits below it (the default) and set above it (lowered to what fits).
    auto descriptorFlood = [](Server &server, const std::function<void(const QString &)> &say) {
        Attacks attacks;
        Addresses from(1, 200);
        launch(
            &attacks, 2400, 400, 20000,
            [&](int) {
                return std::make_unique<Attack>(Attack::Kind::Plain, from.next(), server, "x");
            },
            [](const Attack &a) { return a.connected || a.closed; });
        spin(3000);
        say(QStringLiteral("%1 connections tried, %2 still open after three seconds")
                .arg(attacks.size())
                .arg(count(attacks, &Attack::connected) - count(attacks, &Attack::closed)));
        for (auto &a : attacks)
            a->release();
        attacks.clear();
        say(loginAfter(server));
        const QByteArray log = server.log();
        say(QStringLiteral("limit lowered to what fits: %1; accepting failed: %2 times")
                .arg(log.contains("is lowered to that") ? QStringLiteral("yes")
                                                        : QStringLiteral("no"))
                .arg(log.count("cannot accept")));
    };
    scenarios.push_back(
        { QStringLiteral("descriptor exhaustion, default limits"), 1024, {}, descriptorFlood });
    scenarios.push_back(
        { QStringLiteral("descriptor exhaustion, limits above the open files"), 1024,
            { QStringLiteral("--max-connections"), QStringLiteral("5000"),
                QStringLiteral("--max-per-address"), QStringLiteral("5000") },
            descriptorFlood });

    // 3: logged-in connections, each holding a 64 KiB packet short of its last byte.
    scenarios.push_back(
        { QStringLiteral("%1 logged-in holders of unfinished 64 KiB packets").arg(holders), 0,
            { QStringLiteral("--packet-timeout"), QStringLiteral("10") },
            [holders](Server &server, const std::function<void(const QString &)> &say) {
                Attacks attacks;
                Addresses from(2, 200);
                QElapsedTimer clock;
                clock.start();
                launch(
                    &attacks, holders, 256, 120000,
                    [&](int i) {
                        return std::make_unique<Attack>(Attack::Kind::Holder, from.next(), server,
                            "holder" + QByteArray::number(i));
                    },
                    [](const Attack &a) { return a.holding || a.ended; });
                const Usage full = server.usage();
                say(QStringLiteral("%1 logged in, %2 packets begun in %3 s; %4 already dropped; "
                                   "server at %5 MiB")
                        .arg(count(attacks, &Attack::online))
                        .arg(count(attacks, &Attack::holding))
                        .arg(clock.elapsed() / 1000.0, 0, 'f', 1)
                        .arg(count(attacks, &Attack::closed))
                        .arg(full.rssMiB, 0, 'f', 1));
                waitFor(
                    [&] { return count(attacks, &Attack::closed) == int(attacks.size()); }, 30000);
                say(QStringLiteral("all %1 closed by the server after %2 s")
                        .arg(count(attacks, &Attack::closed))
                        .arg(clock.elapsed() / 1000.0, 0, 'f', 1));
            } });

    // 4: connections that begin a login packet and never finish it.
    scenarios.push_back({ QStringLiteral("%1 half-sent login packets").arg(holders), 0,
        { QStringLiteral("--login-timeout"), QStringLiteral("10") },
        [holders](Server &server, const std::function<void(const QString &)> &say) {
            Attacks attacks;
            Addresses from(3, 200);
            QElapsedTimer clock;
            clock.start();
            launch(
                &attacks, holders, 512, 120000,
                [&](int) {
                    return std::make_unique<Attack>(
                        Attack::Kind::HalfLogin, from.next(), server, "x");
                },
                [](const Attack &a) { return a.holding || a.ended; });
            spin(1000);
            say(QStringLiteral("%1 holding after %2 s; server at %3 MiB")
                    .arg(count(attacks, &Attack::holding) - count(attacks, &Attack::closed))
                    .arg(clock.elapsed() / 1000.0, 0, 'f', 1)
                    .arg(server.usage().rssMiB, 0, 'f', 1));
            waitFor([&] { return count(attacks, &Attack::closed) == int(attacks.size()); }, 30000);
            say(QStringLiteral("all %1 closed by the server after %2 s")
                    .arg(count(attacks, &Attack::closed))
                    .arg(clock.elapsed() / 1000.0, 0, 'f', 1));
        } });

    // 5: one user asks for 4,096 tickets; another user's ticket, taken before, still works.
    scenarios.push_back({ QStringLiteral("4096 tickets for one user"), 0, {},
        [](Server &server, const std::function<void(const QString &)> &say) {
            Attacks carol;
            carol.push_back(std::make_unique<Attack>(
                Attack::Kind::Ticket, QHostAddress(QHostAddress::LocalHost), server, "carol"));
            waitFor([&] { return carol.front()->ended; }, 10000);
            Attacks attacks;
            Addresses from(4, 200);
            QElapsedTimer clock;
            clock.start();
            launch(
                &attacks, 4096, 128, 60000,
                [&](int) {
                    return std::make_unique<Attack>(
                        Attack::Kind::Ticket, from.next(), server, "mallory");
                },
                [](const Attack &a) { return a.ended; });
            waitFor([&] { return count(attacks, &Attack::ended) == int(attacks.size()); }, 10000);
            say(QStringLiteral("%1 tickets for mallory in %2 s")
                    .arg(count(attacks, &Attack::online))
                    .arg(clock.elapsed() / 1000.0, 0, 'f', 1));
            // carol logs in to the chat with the ticket she took before.
            QTcpSocket socket;
            PacketAssembler assembler;
            int type = -1;
            QObject::connect(&socket, &QTcpSocket::connected,
                [&] { socket.write(BuildLoginPacket("carol", carol.front()->cookies)); });
            QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
                for (const Packet &p : assembler.feed(socket.readAll()))
                    type = p.type;
            });
            socket.connectToHost(QHostAddress::LocalHost, server.chatPort);
            waitFor([&] { return type >= 0; }, 10000);
            say(type == TypeLogin ? QStringLiteral("carol's earlier ticket still logs her in")
                                  : QStringLiteral("CAROL'S TICKET WAS EVICTED"));
        } });

    // 6: 500 members, each hopping between two rooms as fast as the flood rule lets it, for
    // ten seconds.
    scenarios.push_back({ QStringLiteral("join and leave flood: 500 members, 10 s"), 0, {},
        [](Server &server, const std::function<void(const QString &)> &say) {
            Attacks attacks;
            Addresses from(5, 200);
            launch(
                &attacks, 500, 128, 60000,
                [&](int i) {
                    return std::make_unique<Attack>(Attack::Kind::Hopper, from.next(), server,
                        "hopper" + QByteArray::number(i));
                },
                [](const Attack &a) { return a.online || a.ended; });
            waitFor(
                [&] {
                    return count(attacks, &Attack::online) + count(attacks, &Attack::ended)
                        == int(attacks.size());
                },
                10000);
            const qint64 logBefore = server.logBytes();
            QTimer hop;
            QObject::connect(&hop, &QTimer::timeout, [&] {
                for (auto &a : attacks)
                    a->hop();
            });
            hop.start(50);
            spin(10000);
            hop.stop();
            say(QStringLiteral("%1 members hopping; %2 KiB of log in 10 s")
                    .arg(count(attacks, &Attack::online))
                    .arg((server.logBytes() - logBefore) / 1024.0, 0, 'f', 1));
            for (auto &a : attacks)
                a->release();
        } });

    QList<int> only;
    for (const QString &n : parser.value(onlyOption).split(QLatin1Char(','), Qt::SkipEmptyParts))
        only.append(n.toInt());
    QTimer::singleShot(0, &app, [&] {
        int failed = 0;
        for (size_t i = 0; i < scenarios.size(); ++i) {
            if (only.isEmpty() || only.contains(int(i + 1)))
                failed += run(scenarios[i], logPath) ? 0 : 1;
        }
        app.exit(failed == 0 ? 0 : 1);
    });
    return app.exec();
}
