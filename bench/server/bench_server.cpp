// Fan-out of the chat server: many raw clients in one room on loopback, a burst of room
// messages, and the memory each connected client costs. Server and clients share this process
// and its one thread, so the figures are for both sides together.
#include "server/serverwire.h"
#include "server/ychtserver.h"
#include "ycht/ychtcodec.h"
#include "ycht/ychtlogin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <functional>

using namespace ServerWire;
using namespace Ycht;

namespace {

// Every client joins this room, and every burst message is addressed to it.
const QByteArray Room = "Bench";

// Reads the "VmRSS:" line of /proc/self/status: "VmRSS:   12345 kB" becomes "12345 kB" after the
// prefix is cut and trimmed, and its first word, 12345, is returned. Returns -1 if the file cannot
// be opened or has no such line.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').constFirst().toLongLong();
    }
    return -1;
}

// As many descriptors as allowed; each client needs two (its end and the server's).
int raiseFileLimit(int wanted)
{
    rlimit limit {};
    // If the limit cannot be read, 1024 descriptors are assumed.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    if (limit.rlim_cur < rlim_t(wanted)) {
        // The soft limit cannot exceed the hard limit, so the request is clamped to it. The limit
        // is then read back, so the caller learns what was actually granted.
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, rlim_t(wanted));
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    // Capped at 2^20 so that an unlimited limit still fits in an int.
    return int(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
}

// Each client logs in in two phases. It sends a login request to the login port and collects the
// raw reply until the server disconnects. It then extracts cookies from that reply, reconnects to
// the chat port and sends a login packet with them. On the login packet it asks to join the room,
// reports once when a join lists its own name, and reports again when its count of room messages
// reaches the expected number.
class BenchClient : public QObject
{
public:
    BenchClient(int index, const YchtServer &server, int expected, std::function<void()> onJoined,
        std::function<void()> onDone)
        : m_user("bench" + QByteArray::number(index))
        , m_chatPort(server.chatPort())
        , m_expected(expected)
        , m_onJoined(std::move(onJoined))
        , m_onDone(std::move(onDone))
    {
        // Whether cookies are held tells the two phases apart on each connect.
        connect(&m_socket, &QTcpSocket::connected, this, [this] {
            m_socket.write(m_cookies.isEmpty() ? Ycht::BuildLoginRequest(m_user, "pw", "localhost")
                                               : Ycht::BuildLoginPacket(m_user, m_cookies));
        });
        connect(&m_socket, &QTcpSocket::readyRead, this, &BenchClient::onReadyRead);
        // Only the first disconnect, the end of the login exchange, leads to the chat connection;
        // once cookies are held, a disconnect is ignored.
        connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
            if (!m_cookies.isEmpty())
                return;
            m_cookies = Ycht::ExtractCookies(m_reply);
            m_socket.connectToHost(QHostAddress::LocalHost, m_chatPort);
        });
        m_socket.connectToHost(QHostAddress::LocalHost, server.loginPort());
    }

    void say(const QByteArray &text)
    {
        // The payload is the room name and the text, separated by byte 0x01.
        m_socket.write(Ycht::BuildPacket(TypeMessage, Room + '\x01' + text));
    }

private:
    void onReadyRead()
    {
        const QByteArray data = m_socket.readAll();
        // During login, bytes are kept whole for cookie extraction rather than parsed as packets.
        if (m_cookies.isEmpty()) {
            m_reply += data;
            return;
        }
        // A read may yield zero or several complete packets; partial ones stay in the assembler.
        for (const Ycht::Packet &p : m_assembler.feed(data)) {
            if (p.type == TypeLogin) {
                m_socket.write(Ycht::BuildPacket(TypeCommand, "join " + Room));
            } else if (p.type == TypeJoin && !m_joined
                && userListNames(SplitFields(p.payload).value(JoinUserListField))
                       .contains(m_user)) {
                m_joined = true;
                m_onJoined();
            } else if (p.type == TypeMessage && ++m_heard == m_expected) {
                m_onDone();
            }
        }
    }

    QTcpSocket m_socket;
    QByteArray m_user;
    QByteArray m_reply;
    QByteArray m_cookies;
    Ycht::PacketAssembler m_assembler;
    quint16 m_chatPort;
    int m_expected;
    int m_heard = 0;
    bool m_joined = false;
    std::function<void()> m_onJoined;
    std::function<void()> m_onDone;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int clients = 1000;
    int messages = 2000;
    const QStringList args = app.arguments();
    if (args.size() > 1 && args[1].toInt() > 0)
        clients = args[1].toInt();
    if (args.size() > 2 && args[2].toInt() > 0)
        messages = args[2].toInt();
    // Two descriptors per client, plus 64 spare for the listeners and the process itself. With
    // 1000 clients, 2064 are wanted; a limit of 1024 cuts the run to (1024-64)/2 = 480 clients.
    const int fds = raiseFileLimit(2 * clients + 64);
    if (2 * clients + 64 > fds) {
        clients = (fds - 64) / 2;
        std::printf("file descriptor limit %d: using %d clients\n", fds, clients);
    }

    ServerSettings settings;
    settings.loginPort = 0;
    settings.chatPort = 0;
    settings.roomCapacity = clients;
    settings.floodLimit = 0;
    settings.tokenLifetimeMs = 10 * 60 * 1000;
    // Both timeouts are ten minutes, longer than the 300 s give-up timer.
    settings.loginTimeoutMs = 10 * 60 * 1000;
    // Every client comes from 127.0.0.1.
    settings.maxPerAddress = 2 * clients + 64;
    settings.maxConnections = 2 * clients + 64;
    YchtServer server(settings);
    QString error;
    if (!server.listen(&error)) {
        std::fprintf(stderr, "bench_server: %s\n", qPrintable(error));
        return 1;
    }

    // The baseline is taken after the server listens but before any client exists.
    const qint64 rssBefore = residentKiB();
    int joined = 0;
    int done = 0;
    QElapsedTimer joinClock;
    QElapsedTimer fanoutClock;
    qint64 joinMs = 0;
    std::vector<std::unique_ptr<BenchClient>> pool;
    pool.reserve(clients);
    // At most 20 clients send, taking turns by message number modulo the number of senders.
    const int senders = std::min(clients, 20);

    // Runs once, when the last client has joined. It reports join time and memory, then queues the
    // whole burst; the writes go out only when control returns to the event loop.
    auto startBurst = [&] {
        joinMs = joinClock.elapsed();
        const qint64 rssAfter = residentKiB();
        std::printf("clients: %d in one room, joined in %lld ms\n", clients, joinMs);
        std::printf("memory per connected client: %.1f KiB (VmRSS %.1f -> %.1f MiB; server and "
                    "clients in this process)\n",
            double(rssAfter - rssBefore) / clients, rssBefore / 1024.0, rssAfter / 1024.0);
        std::fflush(stdout);
        fanoutClock.start();
        for (int i = 0; i < messages; ++i)
            pool[size_t(i % senders)]->say("message number " + QByteArray::number(i));
    };

    joinClock.start();
    // Logins in waves, so that the listen queue never overflows.
    constexpr int Wave = 64;
    int started = 0;
    std::function<void()> startMore = [&] {
        // Keeps at most Wave clients started but not yet joined; each join tops the window up
        // again.
        while (started < clients && started - joined < Wave) {
            pool.push_back(std::make_unique<BenchClient>(
                started++, server, messages,
                [&] {
                    if (++joined == clients)
                        startBurst();
                    else
                        startMore();
                },
                [&] {
                    // The program ends normally only when every client has heard every message.
                    if (++done == clients)
                        app.quit();
                }));
        }
    };
    startMore();

    QTimer::singleShot(300 * 1000, &app, [&] {
        std::fprintf(
            stderr, "bench_server: gave up after 300 s (%d joined, %d done)\n", joined, done);
        app.exit(1);
    });
    // A nonzero result means the timeout fired.
    if (app.exec() != 0)
        return 1;
    // Clamped to 1 ms so the rates below never divide by zero.
    const qint64 ms = std::max<qint64>(1, fanoutClock.elapsed());
    // Each message reaches every client: 2000 messages to 1000 clients are 2,000,000 deliveries.
    const double deliveries = double(messages) * clients;
    std::printf("room messages: %d sent, %.0f fanned out in %lld ms: %.0f deliveries per second "
                "(%.0f messages per second into the room)\n",
        messages, deliveries, ms, deliveries * 1000.0 / ms, messages * 1000.0 / ms);
    return 0;
}
