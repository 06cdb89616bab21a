// The headless bot left running against the local chat server at its own flood limit: simulated
// chatters in the bot's room talk and ask it things by private message, and a few clients send
// it private messages far faster than it may answer. The bot answers at its send pace, within
// what one user gets answered in a minute, and must never be taken for a flooder. With
// --restart-every the server goes away now and then and comes back on the same ports, and the
// bot logs in again. Prints what was answered, what the pacing rules dropped, the reconnects and
// resident memory at the start and the end. Server, chatters, bot and clients share this
// process and its one thread. Build in Release for figures worth reading.
#include "bench/benchsupport.h"
#include "bot/botcontroller.h"
#include "bot/chatlog.h"
#include "bot/conversationmodel.h"
#include "bot/reconnector.h"
#include "bot/sendqueue.h"
#include "bot/statusboard.h"
#include "chat/wsock.h"
#include "server/chatters.h"
#include "server/ychtserver.h"
#include "settings/schema.h"
#include "training/modDatabase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The bot logs in under this name, and each Sender counts a private message as an answer only when
// it comes from this name.
const QString BotName = QStringLiteral("natterbot");
const QString Room = QStringLiteral("India:1");
// The clients log in again this long after their connection drops.
constexpr int ClientRetryMs = 1000;

QString serverText(quint16 port)
{
    // Both servers listen on the loopback address, so the server text is just the port appended to
    // it.
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

// Runs the event loop until done() holds or the time is up.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Each pass runs a nested event loop for at most 20 ms, so sockets and timers keep working
    // while the caller waits. done() is checked once more after the loop, so a condition reached
    // on the last pass still counts as success.
    while (!done() && clock.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// The server with its chatters; made again on the same ports after a restart.
class ChatSite
{
public:
    // The settings are kept by value because start() writes the chosen ports back into them.
    ChatSite(const ServerSettings &settings, const ChatterSettings &chatters)
        : m_settings(settings)
        , m_chatterSettings(chatters)
    { }

    bool start(QString *error)
    {
        // A fresh server is built on every call. The first call may ask for port 0. The ports the
        // server actually got are then stored, so every later start asks for those same numbers.
        // For example, port 0 becomes whatever free port the system gives, and a restart asks for
        // that port again.
        m_server = std::make_unique<YchtServer>(m_settings);
        if (!m_server->listen(error))
            return false;
        // A restart comes back where the clients look for it.
        m_settings.loginPort = m_server->loginPort();
        m_settings.chatPort = m_server->chatPort();
        // The chatters are created only after listen() succeeds and are tied to this server
        // instance, so each restart gets a new set. m_online keeps whatever their start()
        // reported.
        m_chatters = std::make_unique<SimulatedChatters>(m_server.get(), m_chatterSettings);
        m_online = m_chatters->start();
        return true;
    }
    void stop()
    {
        // The chatters are released before the server, so they are never left holding the pointer
        // to a server that is already gone.
        m_chatters.reset();
        m_server.reset();
    }

    // Between stop() and the next successful start() this returns null.
    YchtServer *server() const { return m_server.get(); }
    quint16 loginPort() const { return m_settings.loginPort; }
    quint16 chatPort() const { return m_settings.chatPort; }
    int chattersOnline() const { return m_online; }

private:
    ServerSettings m_settings;
    ChatterSettings m_chatterSettings;
    std::unique_ptr<YchtServer> m_server;
    std::unique_ptr<SimulatedChatters> m_chatters;
    int m_online = 0;
};

// A client that sends the bot private messages at a steady rate while it is logged in, and
// logs in again when its connection drops.
class Sender : public QObject
{
public:
    Sender(const QString &name, int perSecond, const ChatSite &site)
        : m_name(name)
        , m_site(site)
        , m_random(qHash(name))
    {
        // The send interval uses integer milliseconds with a floor of 1 ms. At 15 a second it is
        // 1000 / 15 = 66 ms, which is about 15.2 messages a second. Rates above 1000 are all
        // capped at 1 ms.
        m_tick.setInterval(std::max(1, 1000 / std::max(1, perSecond)));
        connect(&m_tick, &QTimer::timeout, this, &Sender::sendOne);
        // The tick timer runs only while the client is logged in, so isOnline() follows the
        // connection state. A drop stops sending and schedules a new login after ClientRetryMs.
        connect(&m_ycht, &WSock::Connected, this, [this](bool isConnected) {
            if (isConnected) {
                m_tick.start();
                return;
            }
            m_tick.stop();
            QTimer::singleShot(ClientRetryMs, this, &Sender::logIn);
        });
        connect(&m_ycht, &WSock::Error, this, [this](const QString &strError) {
            // Flood notices are only counted. Any other error triggers a delayed login, but only
            // if the connection is down.
            if (strError == WSock::DangerText)
                ++m_dangers;
            else if (!m_ycht.isConnected())
                QTimer::singleShot(ClientRetryMs, this, &Sender::logIn);
        });
        connect(&m_ycht, &WSock::ReceivedPrivateMessage, this, [this](const QString &strUser) {
            if (strUser == BotName)
                ++m_answers;
        });
        m_ycht.setAnswerTimeout(5000);
    }

    void logIn()
    {
        // A login that is already up is left alone. The ports are read from the site on each call,
        // so a retry after a restart aims at the ports the server came back on.
        if (m_ycht.isConnected())
            return;
        m_ycht.setServer_Login(serverText(m_site.loginPort()));
        m_ycht.setServer_Chat(serverText(m_site.chatPort()));
        m_ycht.setLogin_Username(m_name);
        m_ycht.setLogin_Password(QStringLiteral("bench"));
        m_ycht.ychtConnect();
    }
    bool isOnline() const { return m_tick.isActive(); }
    quint64 sent() const { return m_sent; }
    quint64 answers() const { return m_answers; }
    quint64 dangers() const { return m_dangers; }

private:
    void sendOne()
    {
        // The questions are ordinary small talk plus one line of made-up words. The pick is driven
        // by the generator seeded from the sender's name, so each sender repeats its sequence from
        // run to run.
        static const QStringList Questions
            = { QStringLiteral("hello"), QStringLiteral("how are you"),
                  QStringLiteral("what is your name"), QStringLiteral("where are you from"),
                  QStringLiteral("tell me a joke"), QStringLiteral("zq xj unknown words") };
        // Ticks that fire while the connection is down send nothing and are not counted in m_sent.
        if (!m_ycht.isConnected())
            return;
        m_ycht.ychtSendPrivateMessage(
            BotName, Questions.at(m_random.bounded(int(Questions.size()))));
        ++m_sent;
    }

    QString m_name;
    // This is held by reference: the site must outlive the sender. In main the site is declared
    // before the senders, so it is destroyed after them.
    const ChatSite &m_site;
    QRandomGenerator m_random;
    WSock m_ycht;
    QTimer m_tick;
    quint64 m_sent = 0;
    quint64 m_answers = 0;
    quint64 m_dangers = 0;
};

// These counters are filled by the lambdas main() connects to the bot's connection signals.
struct BotCounts
{
    quint64 pmsReceived = 0;
    quint64 drops = 0;
    quint64 dangers = 0;
    // One join is counted each time the bot enters its room: once at start-up and once more after
    // every reconnect.
    quint64 joins = 0;
};

void printLine(const char *what, double seconds, const BotController &bot, const BotCounts &counts,
    const std::vector<std::unique_ptr<Sender>> &senders)
{
    const SendQueue &queue = bot.sendQueue();
    // The senders' counters are summed over all clients. The bot's send rate divides by at least
    // one second, so an early line cannot divide by zero.
    quint64 sent = 0;
    quint64 answers = 0;
    quint64 dangers = 0;
    for (const auto &s : senders) {
        sent += s->sent();
        answers += s->answers();
        dangers += s->dangers();
    }
    std::printf("%s %.0f s: bot received %llu PMs, sent %llu packets (%.2f a second), queue %d "
                "(peak %d); dropped past the bound %llu, discarded at drops %llu, not answered "
                "(per-user limit) %llu; senders sent %llu PMs, got %llu answers, %llu flood "
                "notices; bot connection drops %llu, reconnect attempts %d, VmRSS %.1f MiB\n",
        what, seconds, qulonglong(counts.pmsReceived), qulonglong(queue.sentCount()),
        queue.sentCount() / std::max(1.0, seconds), queue.length(), queue.peakLength(),
        qulonglong(queue.droppedCount()), qulonglong(queue.discardedCount()),
        qulonglong(queue.unansweredCount()), qulonglong(sent), qulonglong(answers),
        qulonglong(dangers), qulonglong(counts.drops), bot.reconnector().attempts(),
        Bench::residentMiB());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Leaves the headless bot running against the local chat server under a "
                       "flood of private messages."));
    parser.addHelpOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
        QStringLiteral("How long to run (default 600)."), QStringLiteral("N"),
        QStringLiteral("600"));
    const QCommandLineOption chattersOption(QStringLiteral("chatters"),
        QStringLiteral("Simulated chatters in the bot's room (default 20)."), QStringLiteral("N"),
        QStringLiteral("20"));
    const QCommandLineOption pmPaceOption(QStringLiteral("pm-pace-ms"),
        QStringLiteral("Mean time between two questions of one chatter (default 2000)."),
        QStringLiteral("MS"), QStringLiteral("2000"));
    const QCommandLineOption sendersOption(QStringLiteral("senders"),
        QStringLiteral("Clients flooding the bot with private messages (default 4)."),
        QStringLiteral("N"), QStringLiteral("4"));
    const QCommandLineOption rateOption(QStringLiteral("sender-rate"),
        QStringLiteral("Private messages a second from each client (default 15, under the "
                       "server's flood limit, so that they reach the bot)."),
        QStringLiteral("N"), QStringLiteral("15"));
    const QCommandLineOption restartOption(QStringLiteral("restart-every"),
        QStringLiteral("Stop the server every this many seconds and start it again on the same "
                       "ports a second later (default 0: never)."),
        QStringLiteral("S"), QStringLiteral("0"));
    const QCommandLineOption entriesOption(QStringLiteral("entries"),
        QStringLiteral("Entries of the training table (default 10000)."), QStringLiteral("N"),
        QStringLiteral("10000"));
    parser.addOptions({ secondsOption, chattersOption, pmPaceOption, sendersOption, rateOption,
        restartOption, entriesOption });
    parser.process(app);

    // Text that is not a number reads as 0 and then falls to the clamp. For example, --seconds abc
    // runs for 1 second and --senders abc runs with no senders.
    const int seconds = std::max(1, parser.value(secondsOption).toInt());
    const int senderCount = std::max(0, parser.value(sendersOption).toInt());
    const int senderRate = std::max(1, parser.value(rateOption).toInt());
    const int restartEvery = std::max(0, parser.value(restartOption).toInt());
    const int entries = std::max(1, parser.value(entriesOption).toInt());

    // The training data and the settings file both live in a temporary folder, which is removed
    // when dir goes out of scope at the end of main.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "bench_soak: no temporary folder\n");
        return 1;
    }
    modDatabase::setDataFolder(dir.path());
    modSettings::useStoreFile(dir.filePath(QStringLiteral("Ntly2.ini")));
    BotSettings values = modSettings::builtIn();
    values.StartInAdv = false;
    // Reconnection is switched on so the bot logs in again after each server restart.
    values.reconnect = true;
    modSettings::write(values);
    {
        // The generator is seeded with the entry count, so a given table size always produces the
        // same table. The table is written to disk, then cleared from memory.
        QRandomGenerator random(entries);
        Bench::fillTrainingTable(random, entries);
        if (!modDatabase::SaveTrainingTable()) {
            std::fprintf(stderr, "bench_soak: could not write Data.xml\n");
            return 1;
        }
        modDatabase::clearTrainingTable();
    }

    ServerSettings serverSettings;
    // Port 0 lets the server choose free ports. ChatSite keeps the chosen ones for restarts.
    serverSettings.loginPort = 0;
    serverSettings.chatPort = 0;
    // The room holds at least 50 users, or the chatter count plus 10 when that is larger. For
    // example, 100 chatters give a capacity of 110.
    serverSettings.roomCapacity = std::max(50, parser.value(chattersOption).toInt() + 10);
    ChatterSettings chatterSettings;
    chatterSettings.count = std::max(0, parser.value(chattersOption).toInt());
    chatterSettings.room = Room;
    chatterSettings.pmPaceMs = std::max(0, parser.value(pmPaceOption).toInt());
    chatterSettings.replyDelayMs = 200;
    ChatSite site(serverSettings, chatterSettings);
    QString error;
    if (!site.start(&error)) {
        std::fprintf(stderr, "bench_soak: %s\n", qPrintable(error));
        return 1;
    }

    // This first memory reading is taken after the server and chatters are running but before the
    // bot exists. It separates their memory from the bot's own.
    const double rssAtStart = Bench::residentMiB();
    QElapsedTimer lifetime;
    lifetime.start();
    BotController bot;
    bot.startUp();
    bot.setCurrentRoom(Room);
    BotCounts counts;
    // The bot's connection signals feed the counts used both in the report and in the final
    // pass/fail check.
    QObject::connect(
        bot.YCht(), &WSock::ReceivedPrivateMessage, &bot, [&counts] { ++counts.pmsReceived; });
    QObject::connect(bot.YCht(), &WSock::Connected, &bot, [&counts](bool isConnected) {
        if (!isConnected)
            ++counts.drops;
    });
    QObject::connect(bot.YCht(), &WSock::Error, &bot, [&counts](const QString &strError) {
        if (strError == WSock::DangerText)
            ++counts.dangers;
    });
    QObject::connect(bot.YCht(), &WSock::RoomJoined, &bot, [&counts] { ++counts.joins; });

    bot.YCht()->setServer_Login(serverText(site.loginPort()));
    bot.YCht()->setServer_Chat(serverText(site.chatPort()));
    bot.login(BotName, QStringLiteral("bench"));
    // The run starts only once the bot has joined its room and reports itself running. Otherwise
    // it gives up after 15 s and shows the bot's status line.
    if (!waitUntil([&] { return counts.joins > 0 && bot.BotRunning(); }, 15000)) {
        std::fprintf(
            stderr, "bench_soak: the bot did not join (%s)\n", qPrintable(bot.board()->statusLine()));
        return 1;
    }
    const SendQueue &queue = bot.sendQueue();
    std::printf("%d chatters online (a question each every %d ms on average), %d senders at %d "
                "PMs a second each; bot pace %d a second, burst %d, %d PMs a minute per user, "
                "queue bound %d; reconnection %s; training table %d entries; %d s\n",
        site.chattersOnline(), chatterSettings.pmPaceMs, senderCount, senderRate, queue.rate(),
        queue.burst(), queue.pmLimit(), queue.bound(), bot.reconnector().isEnabled() ? "on" : "off",
        entries, seconds);
    const double rssAfterJoin = Bench::residentMiB();
    std::printf("VmRSS at start: %.1f MiB; after the bot's start-up and join: %.1f MiB\n",
        rssAtStart, rssAfterJoin);

    // The senders are created only after the bot is in its room. Each one starts its own login
    // right away.
    std::vector<std::unique_ptr<Sender>> senders;
    for (int i = 0; i < senderCount; ++i) {
        senders.push_back(
            std::make_unique<Sender>(QStringLiteral("sender%1").arg(i + 1), senderRate, site));
        senders.back()->logIn();
    }

    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The end timer quits the loop with status 0. Only a failed restart exits it with 1.
    end.start(seconds * 1000);

    QTimer progress;
    // A progress line is printed every tenth of the run, kept between 10 and 60 seconds. A 600 s
    // run prints every 60 s. A 60 s run would compute 6 s, which is raised to 10 s.
    progress.setInterval(std::clamp(seconds * 1000 / 10, 10000, 60000));
    QObject::connect(&progress, &QTimer::timeout, &loop,
        [&] { printLine("after", clock.elapsed() / 1000.0, bot, counts, senders); });
    progress.start();

    int restarts = 0;
    QTimer restart;
    if (restartEvery > 0) {
        restart.setInterval(restartEvery * 1000);
        // Each tick stops the server and the chatters and counts one restart. One second later the
        // same ports are started again. If that fails, the loop ends with status 1.
        QObject::connect(&restart, &QTimer::timeout, &loop, [&] {
            site.stop();
            ++restarts;
            QTimer::singleShot(1000, &loop, [&] {
                QString why;
                if (!site.start(&why)) {
                    std::fprintf(
                        stderr, "bench_soak: the server did not come back: %s\n", qPrintable(why));
                    loop.exit(1);
                }
            });
        });
        restart.start();
    }

    const int status = loop.exec();
    const double elapsed = clock.elapsed() / 1000.0;
    restart.stop();
    // One join comes from start-up and one from each restart. Waiting up to 30 s for restarts + 1
    // joins gives a restart that was cut short by the end timer time to finish.
    if (restarts > 0) {
        // A restart may be under way: the bot is given the time to come back.
        waitUntil([&] { return counts.joins >= quint64(restarts + 1); }, 30000);
    }
    printLine("end,", elapsed, bot, counts, senders);

    // Only the count the per-user limit left unanswered is subtracted from what was received.
    // Messages dropped past the bound or discarded at drops are not subtracted.
    const quint64 answered = counts.pmsReceived - queue.unansweredCount();
    std::printf("PMs answered by the bot: %llu of %llu received (%.2f a second); server "
                "restarts %d, the bot back in its room each time: %s\n",
        qulonglong(answered), qulonglong(counts.pmsReceived), answered / elapsed, restarts,
        counts.joins >= quint64(restarts + 1) ? "yes" : "no");
    // These show whether the chat log and the conversation list kept growing over the soak.
    std::printf("chat log: %lld lines held; active conversations: %d\n",
        qlonglong(bot.chatLog()->lineCount()), bot.conversations()->count());
    const double rssAtEnd = Bench::residentMiB();
    std::printf("VmRSS at the end: %.1f MiB (%+.1f MiB since the join)\n", rssAtEnd,
        rssAtEnd - rssAfterJoin);

    // Never taken for a flooder, never more than the pace, the queue within its bound.
    const bool clean = status == 0 && counts.dangers == 0 && counts.drops == quint64(restarts)
        && queue.peakLength() <= queue.bound()
        && double(queue.sentCount()) <= queue.burst() + queue.rate() * lifetime.elapsed() / 1000.0
        && bot.isConnected();
    // The check requires exactly one bot drop per restart, so any drop the server did not cause
    // fails it. It also caps the packets sent at the burst plus the rate times the seconds since
    // the bot was created. For example, with a burst of 5, a rate of 2 and 600 s, at most 1205
    // packets are allowed.
    if (!clean)
        std::printf("FAILED: flood notices to the bot %llu, drops %llu for %d restarts, still "
                    "connected: %s\n",
            qulonglong(counts.dangers), qulonglong(counts.drops), restarts,
            bot.isConnected() ? "yes" : "no");
    // The exit code is 0 only when every condition of the check held.
    return clean ? 0 : 1;
}
