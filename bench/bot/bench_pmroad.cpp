// The bot's private-message road through the local chat server: a few clients send the bot
// private messages, the bot looks each one up in a training table of 100,000 entries and
// answers it, and every answer is timed from the moment its message was sent. A plain client
// that echoes private messages gives the loopback round trip of the same road for comparison,
// and the bot answers once more from a table of one entry, to show what the table's size costs.
// Server, bot and clients share this process and its one thread. Build in Release for figures
// worth reading.
#include "bench/benchsupport.h"
#include "bot/botcontroller.h"
#include "bot/chatlog.h"
#include "bot/conversationmodel.h"
#include "bot/statusboard.h"
#include "chat/wsock.h"
#include "core/eventloop.h"
#include "server/ychtserver.h"
#include "settings/schema.h"
#include "settings/settingskeeper.h"
#include "training/modDatabase.h"
#include "training/unansweredfile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QString BotName = QStringLiteral("natterbot");
const QString EchoName = QStringLiteral("echo");
// How long the senders wait for an answer before they count the rest as lost, and how long
// they listen afterwards for answers that should not come.
constexpr int StallMs = 10000;
constexpr int GraceMs = 300;
// Holds a comma, which no trained response does, so that an answer tells a hit from a miss.
const QString DefaultResponse = QStringLiteral("Sorry, I have no answer to that.");

// Roughly the letter frequencies of English; j, q, x and z are left out so that a word holding
// one of them is in no trained message.
const char ForeignLetters[] = "jqxz";

// The training table as the training benchmark builds it, written to Data.xml in the data
// folder and dropped from memory again, so that the bot's start-up loads it.
bool writeTrainingTable(int count)
{
    QRandomGenerator random(count);
    Bench::fillTrainingTable(random, count);
    const bool saved = modDatabase::SaveTrainingTable();
    modDatabase::clearTrainingTable();
    return saved;
}

// A miss: five words of the table's letters, each with one letter that no trained message
// holds, so every lookup of the reply engine's chain runs through the whole table.
QString missText(QRandomGenerator &random)
{
    QStringList words;
    for (int i = 0; i < 5; ++i) {
        QString word = Bench::randomWord(random, 3, 7);
        word.insert(random.bounded(int(word.size()) + 1),
            QLatin1Char(ForeignLetters[random.bounded(int(sizeof ForeignLetters) - 1)]));
        words << word;
    }
    return words.join(QLatin1Char(' '));
}

// A hit: the whole message of a trained entry picked at random.
QString hitText(QRandomGenerator &random)
{
    const TrainingEntries &table = modDatabase::TrainingTable();
    return table.text(random.bounded(table.size()), TrainingEntries::Message);
}

// Runs the event loop until done() holds, tested at every emission of the signal, or until
// the time is up.
template<typename Object, typename Signal>
bool waitFor(Object *sender, Signal signal, const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    QObject::connect(sender, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    loop.exec();
    return done();
}

class Latencies
{
public:
    void reserve(int count) { m_ns.reserve(size_t(count)); }
    void add(qint64 ns)
    {
        m_ns.push_back(ns);
        m_sorted = false;
    }
    bool isEmpty() const { return m_ns.empty(); }

    // Milliseconds at the given fraction of the sorted times (nearest rank).
    double percentileMs(double fraction)
    {
        if (m_ns.empty())
            return 0;
        if (!m_sorted) {
            std::sort(m_ns.begin(), m_ns.end());
            m_sorted = true;
        }
        const size_t rank = size_t(std::max(1.0, fraction * double(m_ns.size()) + 0.5));
        return double(m_ns[std::min(rank, m_ns.size()) - 1]) / 1e6;
    }

private:
    std::vector<qint64> m_ns;
    bool m_sorted = true;
};

struct InFlight
{
    qint64 sentNs;
    bool hit;
};

// One run of private messages to one peer: how many to send, how they are made, and what came
// back.
class Road
{
public:
    Road(const QString &peer, int total, int window, int hitPercent, bool classify)
        : m_peer(peer)
        , m_total(total)
        , m_window(window)
        , m_hitPercent(hitPercent)
        , m_classify(classify)
        , m_random(quint32(total) * 7919u + quint32(hitPercent))
    {
        m_all.reserve(total);
        m_clock.start();
    }

    QString peer() const { return m_peer; }
    int window() const { return m_window; }
    qint64 nowNs() const { return m_clock.nsecsElapsed(); }

    // The next message to send, or false when all have been sent.
    bool take(QString *text, bool *hit)
    {
        if (m_sent == m_total)
            return false;
        ++m_sent;
        *hit = m_random.bounded(100) < m_hitPercent;
        *text = *hit ? hitText(m_random) : missText(m_random);
        ++(*hit ? m_hitsSent : m_missesSent);
        return true;
    }

    void answer(const InFlight &pm, const QString &reply)
    {
        const qint64 now = nowNs();
        m_all.add(now - pm.sentNs);
        (pm.hit ? m_hits : m_misses).add(now - pm.sentNs);
        m_lastProgressNs = now;
        ++m_answered;
        if (m_classify) {
            const bool defaulted = reply == DefaultResponse;
            ++(defaulted ? m_defaultAnswers : m_tableAnswers);
            if (defaulted == pm.hit)
                ++m_wrong;
        }
        if (m_answered == m_total) {
            m_finishedNs = now;
            if (m_onDone)
                m_onDone();
        }
    }

    void extraAnswer() { ++m_extra; }
    void setOnDone(std::function<void()> onDone) { m_onDone = std::move(onDone); }
    qint64 idleNs() const { return nowNs() - m_lastProgressNs; }

    int total() const { return m_total; }
    int sent() const { return m_sent; }
    int answered() const { return m_answered; }
    int extra() const { return m_extra; }
    int hitsSent() const { return m_hitsSent; }
    int missesSent() const { return m_missesSent; }
    int tableAnswers() const { return m_tableAnswers; }
    int defaultAnswers() const { return m_defaultAnswers; }
    int wrong() const { return m_wrong; }
    qint64 elapsedNs() const { return m_finishedNs > 0 ? m_finishedNs : m_lastProgressNs; }

    // Times from a message sent to its answer: all, those of hits, those of misses.
    Latencies &all() { return m_all; }
    Latencies &ofHits() { return m_hits; }
    Latencies &ofMisses() { return m_misses; }

private:
    QString m_peer;
    int m_total;
    int m_window;
    int m_hitPercent;
    bool m_classify;
    QRandomGenerator m_random;
    QElapsedTimer m_clock;
    Latencies m_all;
    Latencies m_hits;
    Latencies m_misses;
    std::function<void()> m_onDone;
    int m_sent = 0;
    int m_answered = 0;
    int m_extra = 0;
    int m_hitsSent = 0;
    int m_missesSent = 0;
    int m_tableAnswers = 0;
    int m_defaultAnswers = 0;
    int m_wrong = 0;
    qint64 m_lastProgressNs = 0;
    qint64 m_finishedNs = 0;
};

// A chat client that keeps up to the road's window of private messages in flight to its
// peer, sending the next one when an answer arrives. Answers come back in the order the
// messages were sent: one connection each way, one thread.
class Sender : public QObject
{
public:
    explicit Sender(const QString &name)
        : m_name(name)
    {
        connect(&m_ycht, &WSock::ReceivedPrivateMessage, this, &Sender::onPrivateMessage);
    }

    WSock &ycht() { return m_ycht; }
    QString name() const { return m_name; }
    int strays() const { return m_strays; }
    int inFlight() const { return int(m_inFlight.size()); }

    void start(Road *road)
    {
        m_road = road;
        m_inFlight.clear();
        fill();
    }
    void stop() { m_road = nullptr; }

private:
    void fill()
    {
        QString text;
        bool hit = false;
        while (m_road && inFlight() < m_road->window() && m_road->take(&text, &hit)) {
            m_inFlight.push_back({ m_road->nowNs(), hit });
            m_ycht.ychtSendPrivateMessage(m_road->peer(), text);
        }
    }

    void onPrivateMessage(const QString &strUser, const QString &strMsg)
    {
        if (!m_road || strUser != m_road->peer()) {
            ++m_strays;
            return;
        }
        if (m_inFlight.empty()) {
            m_road->extraAnswer();
            return;
        }
        const InFlight pm = m_inFlight.front();
        m_inFlight.pop_front();
        m_road->answer(pm, strMsg);
        fill();
    }

    QString m_name;
    WSock m_ycht;
    Road *m_road = nullptr;
    std::deque<InFlight> m_inFlight;
    int m_strays = 0;
};

void pointAt(WSock &ycht, const YchtServer &server)
{
    ycht.setServer_Login(QStringLiteral("127.0.0.1:%1").arg(server.loginPort()));
    ycht.setServer_Chat(QStringLiteral("127.0.0.1:%1").arg(server.chatPort()));
}

bool logIn(WSock &ycht, const YchtServer &server, const QString &user)
{
    bool loggedIn = false;
    QMetaObject::Connection c = QObject::connect(
        &ycht, &WSock::Connected, [&](bool isConnected) { loggedIn = isConnected; });
    pointAt(ycht, server);
    ycht.setLogin_Username(user);
    ycht.setLogin_Password(QStringLiteral("bench"));
    ycht.ychtConnect();
    waitFor(
        &ycht, &WSock::Connected, [&] { return loggedIn; }, 10000);
    QObject::disconnect(c);
    return loggedIn;
}

// Drives one road with every sender in parallel until all its messages are answered, or until
// no answer has come for stallMs; then waits graceMs for answers that should not come.
void drive(
    Road &road, const std::vector<std::unique_ptr<Sender>> &senders, int stallMs, int graceMs)
{
    QEventLoop loop;
    road.setOnDone([&] { loop.quit(); });
    QTimer watchdog;
    watchdog.setInterval(500);
    QObject::connect(&watchdog, &QTimer::timeout, &loop, [&] {
        if (road.idleNs() > qint64(stallMs) * 1000000)
            loop.quit();
    });
    watchdog.start();
    for (const auto &s : senders)
        s->start(&road);
    if (road.answered() < road.total())
        loop.exec();
    watchdog.stop();
    road.setOnDone({});
    QTimer::singleShot(graceMs, &loop, &QEventLoop::quit);
    loop.exec();
    for (const auto &s : senders)
        s->stop();
}

void printLatencies(const char *what, Latencies &latencies)
{
    if (latencies.isEmpty())
        return;
    std::printf("%s: median %.3f ms, 99th percentile %.3f ms, max %.3f ms\n", what,
        latencies.percentileMs(0.5), latencies.percentileMs(0.99), latencies.percentileMs(1.0));
}

void printRoad(const char *what, Road &road)
{
    const double seconds = std::max<qint64>(1, road.elapsedNs()) / 1e9;
    std::printf("%s: %d sent, %d answered, %d lost, %d extra answers, in %.2f s: %.0f PMs/s "
                "answered\n",
        what, road.sent(), road.answered(), road.sent() - road.answered(), road.extra(), seconds,
        road.answered() / seconds);
    if (road.answered() < road.total())
        std::printf("%s: gave up after %d s without an answer; %d of %d PMs not sent\n", what,
            StallMs / 1000, road.total() - road.sent(), road.total());
    printLatencies(
        qPrintable(QStringLiteral("%1, PM sent to answer received").arg(QLatin1String(what))),
        road.all());
}

int unansweredLines()
{
    QFile file(QDir(modDatabase::dataFolder()).filePath(QStringLiteral("UnAns.dat")));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return int(file.readAll().count("\r\n"));
}

} // namespace

int main(int argc, char *argv[])
{
    // The event loop the headless bot and ychtd run on.
    EventLoop::preferQtEventLoop();
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times the bot's answers to private messages through the local chat server."));
    parser.addHelpOption();
    Bench::PmOptions options;
    options.addTo(parser);
    const QCommandLineOption echoOption(QStringLiteral("echo-pms"),
        QStringLiteral("Private messages of the echo run (default: as many as --pms, at most "
                       "20000)."),
        QStringLiteral("N"));
    parser.addOption(echoOption);
    parser.addPositionalArgument(QStringLiteral("pms"), QStringLiteral("The same as --pms."));
    parser.process(app);

    options.readFrom(parser);
    int pms = options.pms;
    if (!parser.positionalArguments().isEmpty())
        pms = parser.positionalArguments().constFirst().toInt();
    const int senderCount = options.senders;
    const int window = options.window;
    const int entries = options.entries;
    const int hitPercent = options.hitPercent;
    const int echoPms
        = parser.isSet(echoOption) ? parser.value(echoOption).toInt() : std::min(pms, 20000);
    if (pms < 1) {
        std::fprintf(stderr, "bench_pmroad: --pms wants a positive count\n");
        return 2;
    }

    // The bot's files and settings in a folder of their own.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "bench_pmroad: no temporary folder\n");
        return 1;
    }
    modDatabase::setDataFolder(dir.path());
    modSettings::useStoreFile(dir.filePath(QStringLiteral("Ntly2.ini")));
    BotSettings values = modSettings::builtIn();
    values.StartInAdv = false;
    values.DefaultResponse = DefaultResponse;
    modSettings::write(values);

    const double rssAtStart = Bench::residentMiB();
    QElapsedTimer timer;
    timer.start();
    if (!writeTrainingTable(entries)) {
        std::fprintf(stderr, "bench_pmroad: could not write Data.xml\n");
        return 1;
    }
    std::printf("training table: %d entries, Data.xml %.1f MB, written in %.0f ms\n", entries,
        QFileInfo(dir.filePath(QStringLiteral("Data.xml"))).size() / 1e6,
        timer.nsecsElapsed() / 1e6);

    ServerSettings settings;
    settings.loginPort = 0;
    settings.chatPort = 0;
    settings.floodLimit = 0;
    settings.roomCapacity = senderCount + 10;
    YchtServer server(settings);
    QString error;
    if (!server.listen(&error)) {
        std::fprintf(stderr, "bench_pmroad: %s\n", qPrintable(error));
        return 1;
    }

    const double rssBeforeLoad = Bench::residentMiB();
    std::printf("VmRSS at start: %.1f MiB\n", rssAtStart);
    BotController bot;
    timer.restart();
    bot.startUp();
    const double startUpMs = timer.nsecsElapsed() / 1e6;
    // The capacity of the road itself: no send pace, no limit per user.
    bot.keeper()->setPacing(0, 0, 0);
    const double rssAfterLoad = Bench::residentMiB();
    if (modDatabase::EntryCount() != entries) {
        std::fprintf(stderr, "bench_pmroad: the bot loaded %d entries of %d from %s\n",
            modDatabase::EntryCount(), entries, qPrintable(modDatabase::dataFolder()));
        return 1;
    }
    if (bot.keeper()->settings().DefaultResponse != DefaultResponse || bot.BotMode() != 1) {
        std::fprintf(stderr, "bench_pmroad: the bot did not read the stored settings\n");
        return 1;
    }
    std::printf("bot start-up (loads the table): %.0f ms\n", startUpMs);
    std::printf("VmRSS before the table load: %.1f MiB (heap pages left over from building "
                "the table)\n",
        rssBeforeLoad);
    std::printf("VmRSS after the table load: %.1f MiB (+%.1f MiB over the start)\n", rssAfterLoad,
        rssAfterLoad - rssAtStart);

    // The bot logs in like the operator does and starts itself on the join.
    pointAt(*bot.YCht(), server);
    bot.login(BotName, QStringLiteral("bench"));
    if (!waitFor(
            bot.board(), &StatusBoard::runningChanged, [&] { return bot.BotRunning(); }, 15000)
        || bot.BotMode() != 1) {
        std::fprintf(stderr, "bench_pmroad: the bot did not start in Conversation Mode (%s)\n",
            qPrintable(bot.board()->statusLine()));
        return 1;
    }

    // A plain client that answers every private message with its own text.
    WSock echo;
    QObject::connect(&echo, &WSock::ReceivedPrivateMessage, &echo,
        [&echo](const QString &strUser, const QString &strMsg) {
            echo.ychtSendPrivateMessage(strUser, strMsg);
        });
    if (!logIn(echo, server, EchoName)) {
        std::fprintf(stderr, "bench_pmroad: the echo client could not log in\n");
        return 1;
    }
    std::vector<std::unique_ptr<Sender>> senders;
    for (int i = 0; i < senderCount; ++i) {
        senders.push_back(std::make_unique<Sender>(QStringLiteral("sender%1").arg(i + 1)));
        if (!logIn(senders.back()->ycht(), server, senders.back()->name())) {
            std::fprintf(
                stderr, "bench_pmroad: %s could not log in\n", qPrintable(senders.back()->name()));
            return 1;
        }
    }
    std::printf("%d sender%s, %d PM%s in flight each, %d%% hits\n", senderCount,
        senderCount == 1 ? "" : "s", window, window == 1 ? "" : "s", hitPercent);

    bool clean = true;
    if (echoPms > 0) {
        Road echoRoad(EchoName, echoPms, window, hitPercent, false);
        drive(echoRoad, senders, StallMs, GraceMs);
        printRoad("loopback round trip (echo client)", echoRoad);
        clean = clean && echoRoad.answered() == echoRoad.sent() && echoRoad.extra() == 0;
    }

    Road botRoad(BotName, pms, window, hitPercent, true);
    drive(botRoad, senders, StallMs, GraceMs);
    printRoad("bot", botRoad);
    printLatencies("bot, hits only", botRoad.ofHits());
    printLatencies("bot, misses only", botRoad.ofMisses());
    std::printf("hits: %d sent, %d answered from the table; misses: %d sent, %d answered with the "
                "default response; %d answered the wrong way\n",
        botRoad.hitsSent(), botRoad.tableAnswers(), botRoad.missesSent(), botRoad.defaultAnswers(),
        botRoad.wrong());
    const int unanswered = unansweredLines();
    std::printf("UnAns.dat: %d lines; chat log: %lld lines held; active conversations: %d\n",
        unanswered, qlonglong(bot.chatLog()->lineCount()), bot.conversations()->count());
    std::printf("VmRSS after all answered PMs: %.1f MiB\n", Bench::residentMiB());

    // The same road with a table of one entry, as many PMs as the echo run: what the size of
    // the table costs the road.
    if (entries > 1 && echoPms > 0) {
        modDatabase::clearTrainingTable();
        modDatabase::AppendEntry();
        modDatabase::setEntry(0, { QStringLiteral("hello there"), QStringLiteral("hi"), {}, {} });
        modDatabase::waitForIndex();
        Road oneRoad(BotName, echoPms, window, hitPercent, true);
        drive(oneRoad, senders, StallMs, GraceMs);
        printRoad("bot with a one-entry table", oneRoad);
        const auto perSecond = [](Road &road) {
            return road.answered() / (std::max<qint64>(1, road.elapsedNs()) / 1e9);
        };
        std::printf("%d entries against one: %.2fx the PMs a second\n", entries,
            perSecond(botRoad) / perSecond(oneRoad));
        clean = clean && oneRoad.answered() == oneRoad.sent() && oneRoad.extra() == 0
            && oneRoad.wrong() == 0;
    }

    // UnAns.dat keeps at most a number of lines per sender a day (each sender here misses more
    // often than that) and in all.
    const int recordedUnanswered = std::min({ botRoad.defaultAnswers(),
        int(senders.size()) * UnansweredFile::SenderDailyLimit, UnansweredFile::FileLineLimit });
    int strays = 0;
    for (const auto &s : senders)
        strays += s->strays();
    if (strays > 0)
        std::printf("private messages from no one waited for: %d\n", strays);
    clean = clean && botRoad.answered() == botRoad.sent() && botRoad.sent() == pms
        && botRoad.extra() == 0 && botRoad.wrong() == 0 && strays == 0
        && unanswered == recordedUnanswered;
    if (!clean)
        std::printf("FAILED: messages lost, answered twice or answered the wrong way\n");
    return clean ? 0 : 1;
}
