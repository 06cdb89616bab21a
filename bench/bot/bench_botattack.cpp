// Attacks on the headless bot, on loopback: hostile chatters on the local chat server (ychtd,
// a child process) and a hostile chat server of our own (in this process). The bot runs as a
// child (natterly --headless) with its own settings, data folder and an empty training table,
// so that every message it takes on is answered with the default response and recorded as
// unanswered. For each attack the program prints the bot's CPU time, its peak resident memory,
// the growth of its data folder, and whether a normal user's one private message, sent in the
// middle of the attack, was answered and after how long; in the floods of new names, a regular
// user who talked with the bot before asks every few seconds, and the longest of its answer
// times stands for the normal user's. Every attack is bounded in count and in time; a fresh bot
// and server serve each one.
#include "bench/benchsupport.h"
#include "chat/wsock.h"
#include "ycht/ychtcodec.h"
#include "ycht/ychtprotocol.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace Ycht;

namespace {

const QString Room = QStringLiteral("Lounge");
const QString BotName = QStringLiteral("natbot");
const QString QuietName = QStringLiteral("quietuser");
constexpr int Patience = 20000;

using Bench::spin;
using Bench::waitFor;

qint64 folderBytes(const QString &path)
{
    qint64 bytes = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}

using Usage = Bench::ProcessUsage;

// --- The children -----------------------------------------------------------------------------

class Ychtd
{
public:
    explicit Ychtd(const QString &program, const QStringList &more = {})
        : m_program(program)
        , m_more(more)
    {
        m_process.setStandardErrorFile(QProcess::nullDevice());
    }
    ~Ychtd()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    bool start()
    {
        const QStringList lines = startYchtd(m_process, m_program, m_more, Patience);
        if (lines.size() < 2)
            return false;
        login = QStringLiteral("127.0.0.1:%1").arg(listenerPort(lines[0]));
        chat = QStringLiteral("127.0.0.1:%1").arg(listenerPort(lines[1]));
        return true;
    }
    QString login;
    QString chat;

private:
    QString m_program;
    QStringList m_more;
    QProcess m_process;
};

// natterly --headless, logged in as natbot, in Conversation Mode in the room; its console is
// read and counted, and kept (up to 16 MiB) for the look for forged lines.
class Bot
{
public:
    Bot(const QString &program, const QString &home)
        : m_data(home + QStringLiteral("/data"))
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/share"));
        env.insert(QStringLiteral("YCHT_PASSWORD"), QStringLiteral("secret"));
        m_process.setProcessEnvironment(env);
        m_process.setProgram(program);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] {
            const QByteArray out = m_process.readAllStandardOutput();
            consoleBytes += out.size();
            if (console.size() < 16 * 1024 * 1024)
                console += out;
        });
    }
    ~Bot()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    // Ready when the console shows the line: the bot started in the room, or (for a hostile
    // server whose join is the attack) the connection is up.
    bool start(const QString &login, const QString &chat,
        const QByteArray &ready = QByteArrayLiteral(" status: Started\n"))
    {
        QDir().mkpath(m_data);
        m_process.setArguments({ QStringLiteral("--headless"), QStringLiteral("--user"), BotName,
            QStringLiteral("--login-server"), login, QStringLiteral("--chat-server"), chat,
            QStringLiteral("--data-dir"), m_data, QStringLiteral("--room"), Room,
            QStringLiteral("--mode"), QStringLiteral("conversation") });
        m_process.start();
        if (!m_process.waitForStarted())
            return false;
        return waitFor(
            [this, &ready] {
                return console.contains(ready)
                    || m_process.state() == QProcess::NotRunning;
            },
            Patience)
            && running();
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    Usage usage() const { return Bench::processUsage(m_process.processId()); }
    qint64 dataBytes() const { return folderBytes(m_data); }
    QString dataFolder() const { return m_data; }

    QByteArray console;
    qint64 consoleBytes = 0;

private:
    QProcess m_process;
    QString m_data;
};

// --- Chatters on ychtd -----------------------------------------------------------------------

std::unique_ptr<WSock> chatter(const Ychtd &server, const QString &name)
{
    auto sock = std::make_unique<WSock>();
    sock->setServer_Login(server.login);
    sock->setServer_Chat(server.chat);
    sock->setLogin_Username(name);
    sock->setLogin_Password(QStringLiteral("secret"));
    bool online = false;
    QObject::connect(sock.get(), &WSock::Connected, sock.get(), [&online](bool up) { online = up; });
    sock->ychtConnect();
    const bool ok = waitFor([&] { return online; }, Patience);
    QObject::disconnect(sock.get(), &WSock::Connected, nullptr, nullptr);
    return ok ? std::move(sock) : nullptr;
}

// The normal user: one private message to the bot; answered when the bot's reply arrives.
class QuietUser
{
public:
    explicit QuietUser(std::unique_ptr<WSock> sock)
        : m_sock(std::move(sock))
    {
        QObject::connect(m_sock.get(), &WSock::ReceivedPrivateMessage, m_sock.get(),
            [this](const QString &from) {
                if (from == BotName && answeredMs < 0)
                    answeredMs = m_clock.elapsed();
            });
    }
    void ask()
    {
        m_clock.start();
        m_sock->ychtSendPrivateMessage(BotName, QStringLiteral("hello, are you there"));
    }
    qint64 answeredMs = -1;

private:
    std::unique_ptr<WSock> m_sock;
    QElapsedTimer m_clock;
};

// --- A hostile chat server -------------------------------------------------------------------

// Logs anyone in, takes the bot's join, and sends what the attack scripts; notes the bot's
// "tell" commands to the normal user.
class HostileServer
{
public:
    HostileServer()
    {
        m_login.listen(QHostAddress::LocalHost, 0);
        m_chat.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_login, &QTcpServer::newConnection, &m_login, [this] {
            while (QTcpSocket *s = m_login.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                    s->readAll();
                    s->write("HTTP/1.1 200 OK\r\nSet-Cookie: Y=v=1&n=abc; path=/\r\n"
                             "Set-Cookie: T=z=tok123; path=/\r\nConnection: close\r\n\r\n");
                    s->disconnectFromHost();
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        QObject::connect(&m_chat, &QTcpServer::newConnection, &m_chat, [this] {
            while (QTcpSocket *s = m_chat.nextPendingConnection()) {
                m_conn = s;
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    for (const Packet &p : m_assembler.feed(s->readAll()))
                        seen(p);
                });
            }
        });
    }
    QString login() const { return QStringLiteral("127.0.0.1:%1").arg(m_login.serverPort()); }
    QString chat() const { return QStringLiteral("127.0.0.1:%1").arg(m_chat.serverPort()); }

    void send(const QByteArray &bytes)
    {
        if (m_conn)
            m_conn->write(bytes);
    }
    // Writes what waits; false when the bot stopped reading for the time given.
    bool flush(int ms)
    {
        return waitFor([this] { return !m_conn || m_conn->bytesToWrite() == 0; }, ms);
    }
    static QByteArray privateMessage(const QString &from, const QString &text)
    {
        return BuildPacket(TypePrivateMessage,
            from.toLatin1() + FieldSeparator + BotName.toLatin1() + FieldSeparator
                + text.toLatin1());
    }
    void askQuietly()
    {
        m_quietClock.start();
        send(privateMessage(QuietName, QStringLiteral("hello, are you there")));
    }

    bool loggedIn = false;
    bool joined = false;
    qint64 answeredMs = -1;
    // Called with the room when the bot asks to join; the default answers with the bot alone.
    std::function<void(const QByteArray &room)> onJoin;

private:
    void seen(const Packet &p)
    {
        if (p.type == TypeLogin) {
            loggedIn = true;
            send(BuildPacket(TypeLogin, p.payload.left(p.payload.indexOf('\x01'))));
        } else if (p.type == TypeCommand && p.payload.startsWith("join ")) {
            const QByteArray room = p.payload.mid(5);
            if (onJoin)
                onJoin(room);
            else
                send(BuildLongPacket(TypeJoin,
                    room + FieldSeparator + "topic" + FieldSeparator + FieldSeparator
                        + FieldSeparator + userEntry(BotName)));
            joined = true;
        } else if (p.type == TypeCommand
            && p.payload.startsWith("tell " + QuietName.toLatin1() + ' ') && answeredMs < 0
            && m_quietClock.isValid()) {
            answeredMs = m_quietClock.elapsed();
        }
    }

    QTcpServer m_login;
    QTcpServer m_chat;
    QTcpSocket *m_conn = nullptr;
    PacketAssembler m_assembler { 64 * 1024 * 1024 };
    QElapsedTimer m_quietClock;
};

// --- The attacks ----------------------------------------------------------------------------

struct Outcome
{
    QString what;
    qint64 answeredMs = -1;
};

struct Figures
{
    QString ychtd;
    QString natterly;
    int seconds = 20;
};

void report(const QString &name, const Bot &bot, const Usage &before, qint64 dataBefore,
    qint64 wallMs, const Outcome &outcome)
{
    const Usage after = bot.usage();
    std::printf("%s\n", qPrintable(name));
    std::printf("  bot CPU %.2f s in %.1f s; peak memory %.1f MiB; data folder +%.2f MiB; "
                "console %.2f MiB; bot %s\n",
        after.cpuSeconds - before.cpuSeconds, double(wallMs) / 1000.0, after.peakMiB,
        double(bot.dataBytes() - dataBefore) / (1024.0 * 1024.0),
        double(bot.consoleBytes) / (1024.0 * 1024.0),
        bot.running() ? "still running" : "ENDED");
    if (!outcome.what.isEmpty())
        std::printf("  %s\n", qPrintable(outcome.what));
    if (outcome.answeredMs >= 0)
        std::printf("  normal user answered after %.1f s\n", double(outcome.answeredMs) / 1000.0);
    else
        std::printf("  normal user NOT answered\n");
    std::fflush(stdout);
}

// Strangers on ychtd, each sending private messages to the bot at a pace; the normal user
// asks halfway through and waits up to 20 s after the flood.
void strangersFlood(const Figures &f, const QString &name, int strangers, int perSecond,
    const std::function<QString(int stranger, int n)> &text)
{
    QTemporaryDir home;
    Ychtd server(f.ychtd);
    if (!server.start()) {
        std::printf("%s: ychtd did not start\n", qPrintable(name));
        return;
    }
    Bot bot(f.natterly, home.path());
    if (!bot.start(server.login, server.chat)) {
        std::printf("%s: the bot did not start\n", qPrintable(name));
        return;
    }
    std::vector<std::unique_ptr<WSock>> flooders;
    for (int i = 0; i < strangers; ++i) {
        flooders.push_back(chatter(server, QStringLiteral("stranger%1").arg(i)));
        if (!flooders.back()) {
            std::printf("%s: stranger %d could not log in\n", qPrintable(name), i);
            return;
        }
    }
    auto quietSock = chatter(server, QuietName);
    if (!quietSock)
        return;
    QuietUser quiet(std::move(quietSock));

    const Usage before = bot.usage();
    const qint64 dataBefore = bot.dataBytes();
    QElapsedTimer clock;
    clock.start();
    // Every 250 ms, a quarter of a second's messages from each.
    int sent = 0;
    int tick = 0;
    QTimer pace;
    QObject::connect(&pace, &QTimer::timeout, &pace, [&] {
        const int due = (perSecond * (tick + 1)) / 4 - (perSecond * tick) / 4;
        ++tick;
        for (int i = 0; i < strangers; ++i) {
            for (int k = 0; k < due; ++k)
                flooders[size_t(i)]->ychtSendPrivateMessage(BotName, text(i, sent + k));
        }
        sent += due;
    });
    pace.start(250);
    spin(f.seconds * 500);
    quiet.ask();
    spin(f.seconds * 500);
    pace.stop();
    waitFor([&] { return quiet.answeredMs >= 0; }, 20000);
    report(name, bot, before, dataBefore, clock.elapsed(),
        { QStringLiteral("%1 private messages sent by the strangers").arg(sent * strangers),
            quiet.answeredMs });
}

// A user in conversation with the bot: one private message answered before the attack, then
// one every few seconds; each answer is taken for the oldest message not yet answered.
class Regular
{
public:
    static constexpr int EveryMs = 3000;

    explicit Regular(std::unique_ptr<WSock> sock)
        : m_sock(std::move(sock))
    {
        m_clock.start();
        QObject::connect(m_sock.get(), &WSock::ReceivedPrivateMessage, m_sock.get(),
            [this](const QString &from) {
                if (from != BotName || m_waiting.empty())
                    return;
                answers.push_back(m_clock.elapsed() - m_waiting.front());
                m_waiting.erase(m_waiting.begin());
            });
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { ask(); });
    }
    void ask()
    {
        ++asked;
        m_waiting.push_back(m_clock.elapsed());
        m_sock->ychtSendPrivateMessage(BotName, QStringLiteral("how are you doing today"));
    }
    bool begin()
    {
        ask();
        const bool ok = waitFor([this] { return !answers.empty(); }, Patience);
        answers.clear();
        asked = 0;
        return ok;
    }
    void start() { m_timer.start(EveryMs); }
    void stop() { m_timer.stop(); }
    bool allAnswered() const { return m_waiting.empty(); }
    QString figures() const
    {
        std::vector<qint64> sorted = answers;
        std::sort(sorted.begin(), sorted.end());
        QString out = QStringLiteral("regular answered %1 of %2").arg(answers.size()).arg(asked);
        if (!sorted.empty())
            out += QStringLiteral("; answer times median %1 s, 90% %2 s, longest %3 s")
                       .arg(double(sorted[sorted.size() / 2]) / 1000.0, 0, 'f', 2)
                       .arg(double(sorted[sorted.size() * 9 / 10]) / 1000.0, 0, 'f', 2)
                       .arg(double(sorted.back()) / 1000.0, 0, 'f', 2);
        return out;
    }

    int asked = 0;
    std::vector<qint64> answers;

private:
    std::unique_ptr<WSock> m_sock;
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::vector<qint64> m_waiting;
};

// Workers that log in under ever new names, each name sending a few private messages before
// its worker moves on to the next (already logged in meanwhile); the old connection closes a
// second later.
class FreshNames
{
public:
    FreshNames(const Ychtd &server, int workers, int perSecond, int perName)
        : m_server(server)
        , m_perSecond(perSecond)
        , m_perName(perName)
        , m_workers(size_t(workers))
    {
        QObject::connect(&m_pace, &QTimer::timeout, &m_pace, [this] { tick(); });
    }
    bool start()
    {
        for (Worker &w : m_workers) {
            w.current = login();
            w.next = login();
        }
        if (!waitFor([this] { return allUp(); }, Patience))
            return false;
        m_clock.start();
        m_pace.start(50);
        return true;
    }
    void stop() { m_pace.stop(); }
    int sent = 0;
    int names = 0;
    int skipped = 0;

private:
    struct Sock
    {
        std::unique_ptr<WSock> sock;
        bool up = false;
    };
    struct Worker
    {
        std::unique_ptr<Sock> current;
        std::unique_ptr<Sock> next;
        int sentUnderName = 0;
    };
    std::unique_ptr<Sock> login()
    {
        auto s = std::make_unique<Sock>();
        s->sock = std::make_unique<WSock>();
        s->sock->setServer_Login(m_server.login);
        s->sock->setServer_Chat(m_server.chat);
        s->sock->setLogin_Username(QStringLiteral("fresh%1").arg(names++));
        s->sock->setLogin_Password(QStringLiteral("secret"));
        Sock *raw = s.get();
        QObject::connect(raw->sock.get(), &WSock::Connected, raw->sock.get(),
            [raw](bool up) { raw->up = up; });
        raw->sock->ychtConnect();
        return s;
    }
    bool allUp() const
    {
        for (const Worker &w : m_workers) {
            if (!w.current->up || !w.next->up)
                return false;
        }
        return true;
    }
    void tick()
    {
        const qint64 due = m_clock.elapsed() * m_perSecond / 1000;
        for (; sent + skipped < due; m_turn = (m_turn + 1) % m_workers.size()) {
            Worker &w = m_workers[m_turn];
            if (!w.current->up) {
                ++skipped;
                continue;
            }
            w.current->sock->ychtSendPrivateMessage(BotName, QStringLiteral("hi %1").arg(sent));
            ++sent;
            if (++w.sentUnderName < m_perName || !w.next->up)
                continue;
            // The next name takes over; the old one logs off a second later.
            WSock *old = w.current->sock.get();
            QTimer::singleShot(1000, old, [old] { old->ychtClose(); });
            m_retired.push_back(std::move(w.current));
            w.current = std::move(w.next);
            w.next = login();
            w.sentUnderName = 0;
        }
    }

    const Ychtd &m_server;
    int m_perSecond;
    int m_perName;
    std::vector<Worker> m_workers;
    std::vector<std::unique_ptr<Sock>> m_retired;
    size_t m_turn = 0;
    QTimer m_pace;
    QElapsedTimer m_clock;
};

// A regular user talks with the bot; then workers flood it from ever new names (and first,
// when burst is given, that many new names send one private message each at once). The
// regular goes on asking every few seconds; its answer times are the figures.
void freshNamesFlood(const Figures &f, const QString &name, int workers, int perSecond,
    int perName, int burst)
{
    QTemporaryDir home;
    Ychtd server(f.ychtd,
        { QStringLiteral("--max-per-address"), QString::number(burst + 4 * workers + 64) });
    if (!server.start()) {
        std::printf("%s: ychtd did not start\n", qPrintable(name));
        return;
    }
    Bot bot(f.natterly, home.path());
    if (!bot.start(server.login, server.chat)) {
        std::printf("%s: the bot did not start\n", qPrintable(name));
        return;
    }
    auto regularSock = chatter(server, QStringLiteral("regular"));
    if (!regularSock)
        return;
    Regular regular(std::move(regularSock));
    if (!regular.begin()) {
        std::printf("%s: the regular was not answered before the attack\n", qPrintable(name));
        return;
    }
    // The burst's senders log in first, a few hundred at a time.
    std::vector<std::unique_ptr<WSock>> bursters;
    int up = 0;
    for (int i = 0; i < burst; ++i) {
        auto sock = std::make_unique<WSock>();
        sock->setServer_Login(server.login);
        sock->setServer_Chat(server.chat);
        sock->setLogin_Username(QStringLiteral("burst%1").arg(i));
        sock->setLogin_Password(QStringLiteral("secret"));
        QObject::connect(
            sock.get(), &WSock::Connected, sock.get(), [&up](bool online) { up += online ? 1 : 0; });
        sock->ychtConnect();
        bursters.push_back(std::move(sock));
        if (bursters.size() % 200 == 0)
            waitFor([&] { return up == int(bursters.size()); }, Patience);
    }
    if (!waitFor([&] { return up == burst; }, Patience)) {
        std::printf("%s: %d of the %d burst senders logged in\n", qPrintable(name), up, burst);
        return;
    }
    FreshNames fresh(server, workers, perSecond, perName);
    if (workers > 0 && !fresh.start()) {
        std::printf("%s: the workers could not log in\n", qPrintable(name));
        return;
    }

    const Usage before = bot.usage();
    const qint64 dataBefore = bot.dataBytes();
    QElapsedTimer clock;
    clock.start();
    for (const auto &sock : bursters)
        sock->ychtSendPrivateMessage(BotName, QStringLiteral("hello"));
    regular.start();
    spin(f.seconds * 1000);
    regular.stop();
    fresh.stop();
    waitFor([&] { return regular.allAnswered(); }, 20000);
    report(name, bot, before, dataBefore, clock.elapsed(),
        { QStringLiteral("%1 private messages from %2 new names; %3\n  %4")
                .arg(fresh.sent + burst)
                .arg(fresh.names - 2 * workers + burst)
                .arg(fresh.skipped ? QStringLiteral("%1 not sent while a login was under way")
                                         .arg(fresh.skipped)
                                   : QStringLiteral("none held back by logins"))
                .arg(regular.figures()),
            regular.answers.empty()
                ? -1
                : *std::max_element(regular.answers.begin(), regular.answers.end()) });
}

// The hostile server's attacks: the bot logs in and joins, the attack sends its packets, then
// the normal user asks; the figures are taken once the bot has answered or 60 s have passed.
void hostile(const Figures &f, const QString &name,
    const std::function<void(HostileServer &)> &prepare,
    const std::function<QString(HostileServer &)> &attack)
{
    QTemporaryDir home;
    HostileServer server;
    if (prepare)
        prepare(server);
    Bot bot(f.natterly, home.path());
    if (!bot.start(server.login(), server.chat(), QByteArrayLiteral(" status: Connected."))) {
        std::printf("%s: the bot did not start\n", qPrintable(name));
        return;
    }
    const Usage before = bot.usage();
    const qint64 dataBefore = bot.dataBytes();
    QElapsedTimer clock;
    clock.start();
    const QString what = attack(server);
    server.askQuietly();
    waitFor([&] { return server.answeredMs >= 0 || !bot.running(); }, 60000);
    report(name, bot, before, dataBefore, clock.elapsed(), { what, server.answeredMs });
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Attacks on the headless bot."));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
        QStringLiteral("How long each flood of strangers lasts (default 20)."),
        QStringLiteral("s"), QStringLiteral("20"));
    const QCommandLineOption usersOption(QStringLiteral("users"),
        QStringLiteral("Users in the hostile join and distinct senders (default 100000)."),
        QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption natterlyOption(QStringLiteral("natterly"),
        QStringLiteral("The bot program to attack (default the one built here)."),
        QStringLiteral("path"), QStringLiteral(NATTERLY_PATH));
    const QCommandLineOption ychtdOption(QStringLiteral("ychtd"),
        QStringLiteral("The chat server program (default the one built here)."),
        QStringLiteral("path"), QStringLiteral(YCHTD_PATH));
    const QCommandLineOption onlyOption(QStringLiteral("only"),
        QStringLiteral("Run only these attacks, by number from 1 (comma-separated)."),
        QStringLiteral("list"));
    for (const auto &option :
        { secondsOption, usersOption, natterlyOption, ychtdOption, onlyOption })
        parser.addOption(option);
    parser.addHelpOption();
    // Other benchmarks' arguments, passed to every program by scripts/bench.sh, are ignored.
    parser.parse(app.arguments());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp();
    Figures f;
    f.natterly = parser.value(natterlyOption);
    f.ychtd = parser.value(ychtdOption);
    f.seconds = std::clamp(parser.value(secondsOption).toInt(), 2, 600);
    const int users = std::clamp(parser.value(usersOption).toInt(), 1, 1000000);
    QList<int> only;
    for (const QString &n : parser.value(onlyOption).split(QLatin1Char(','), Qt::SkipEmptyParts))
        only.append(n.toInt());
    const auto wanted = [&](int n) { return only.isEmpty() || only.contains(n); };

    std::printf("bot %s\n", qPrintable(f.natterly));
    if (wanted(1)) {
        // Unique 400-byte texts: nothing repeats in UnAns.dat or the transcript.
        strangersFlood(f, QStringLiteral("1. 100 strangers, unique 400-byte private messages, 4 a second each"),
            100, 4, [](int stranger, int n) {
                const QString head = QStringLiteral("s%1 m%2 ").arg(stranger).arg(n);
                return head + QString(400 - head.size(), QLatin1Char('x'));
            });
    }
    if (wanted(2)) {
        strangersFlood(f, QStringLiteral("2. 20 strangers at 16 private messages a second"), 20, 16,
            [](int stranger, int n) { return QStringLiteral("flood %1 %2").arg(stranger).arg(n); });
    }
    if (wanted(3)) {
        hostile(
            f, QStringLiteral("3. a join of %1 users").arg(users),
            [users](HostileServer &server) {
                // The own join names the bot and the first users; the rest follow in join
                // packets of 20,000 each (a client holds at most 1 MiB of one packet).
                server.onJoin = [&server, users](const QByteArray &room) {
                    QStringList names { BotName };
                    for (int i = 0; i < users; ++i) {
                        names.append(QStringLiteral("user%1").arg(i));
                        if (names.size() == 20000 || i + 1 == users) {
                            server.send(BuildLongPacket(TypeJoin,
                                room + FieldSeparator + "topic" + FieldSeparator
                                    + FieldSeparator + FieldSeparator + userList(names)));
                            names.clear();
                        }
                    }
                };
            },
            [](HostileServer &server) {
                server.flush(60000);
                return QStringLiteral("join packets written");
            });
    }
    if (wanted(4)) {
        hostile(f, QStringLiteral("4. private messages from %1 distinct names").arg(users), {},
            [users](HostileServer &server) {
                waitFor([&] { return server.joined; }, Patience);
                for (int i = 0; i < users; i += 1000) {
                    QByteArray chunk;
                    for (int k = i; k < std::min(users, i + 1000); ++k)
                        chunk += HostileServer::privateMessage(
                            QStringLiteral("sender%1").arg(k), QStringLiteral("hi %1").arg(k));
                    server.send(chunk);
                    if (!server.flush(60000))
                        return QStringLiteral("the bot stopped reading after %1").arg(i);
                }
                return QStringLiteral("%1 private messages written").arg(users);
            });
    }
    if (wanted(5)) {
        hostile(f, QStringLiteral("5. 200,000 login-accepted packets"), {},
            [](HostileServer &server) {
                waitFor([&] { return server.joined; }, Patience);
                const QByteArray one = BuildPacket(TypeLogin, BotName.toLatin1());
                for (int i = 0; i < 200; ++i) {
                    server.send(one.repeated(1000));
                    if (!server.flush(60000))
                        return QStringLiteral("the bot stopped reading after %1").arg(i * 1000);
                }
                return QStringLiteral("200000 packets written");
            });
    }
    if (wanted(7)) {
        freshNamesFlood(f,
            QStringLiteral("7. 3 workers under ever new names, 30 private messages a second, "
                           "one a name"),
            3, 30, 1, 0);
        freshNamesFlood(f,
            QStringLiteral("7. 20 workers under ever new names, 66 private messages a second, "
                           "two a name"),
            20, 66, 2, 0);
    }
    if (wanted(8)) {
        freshNamesFlood(f,
            QStringLiteral("8. one burst of 5,000 private messages from new names"), 0, 0, 1, 5000);
    }
    if (wanted(6)) {
        // A private message and a room message that carry CR LF and a line made to look like
        // the bot's own; a line of the console or the transcript that holds the forged text
        // alone is a forged line.
        QTemporaryDir home;
        Ychtd server(f.ychtd);
        if (!server.start())
            return 1;
        Bot bot(f.natterly, home.path());
        if (!bot.start(server.login, server.chat))
            return 1;
        const Usage before = bot.usage();
        const qint64 dataBefore = bot.dataBytes();
        QElapsedTimer clock;
        clock.start();
        auto mallory = chatter(server, QStringLiteral("mallory"));
        auto quietSock = chatter(server, QuietName);
        if (!mallory || !quietSock)
            return 1;
        bool inRoom = false;
        QObject::connect(mallory.get(), &WSock::RoomJoined, mallory.get(), [&] { inRoom = true; });
        mallory->ychtJoinRoom(Room);
        waitFor([&] { return inRoom; }, Patience);
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        mallory->ychtSendPrivateMessage(BotName,
            QStringLiteral("hi\r\n%1 PM From alice : forged private\r\nBot Replied : ok").arg(stamp));
        mallory->ychtSendMessage(QStringLiteral("hi\r\n%1 PM From alice : forged room").arg(stamp));
        QuietUser quiet(std::move(quietSock));
        quiet.ask();
        waitFor([&] { return quiet.answeredMs >= 0; }, Patience);
        spin(500);
        int transcriptLines = 0;
        QDirIterator it(bot.dataFolder(), { QStringLiteral("transcript-*.txt") }, QDir::Files);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &line : file.readAll().split('\n')) {
                if (line.contains("forged") && !line.contains("mallory"))
                    ++transcriptLines;
            }
        }
        int consoleLines = 0;
        for (const QByteArray &line : bot.console.split('\n')) {
            if (line.contains("forged") && !line.contains("mallory"))
                ++consoleLines;
        }
        report(QStringLiteral("6. CR LF in a private message and a room message"), bot, before,
            dataBefore, clock.elapsed(),
            { QStringLiteral("forged lines: %1 in the transcript, %2 on the console")
                    .arg(transcriptLines)
                    .arg(consoleLines),
                quiet.answeredMs });
    }
    return 0;
}
