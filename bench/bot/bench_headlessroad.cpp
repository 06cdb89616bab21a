// The private-message road as it runs in earnest: the local chat server `ychtd` and the headless
// bot `natterly` as programs of their own, the bot with its console (standard output, read by
// this program or thrown away), its transcript and UnAns.dat. Clients in this program keep a
// window of private messages in flight to the bot; half of them hit its training table. Prints
// the private messages answered a second and the bot's CPU time per answered message, read from
// /proc. Build in Release for figures worth reading; --natterly names another build of the bot
// to compare with.
#include "bench/benchsupport.h"
#include "chat/wsock.h"
#include "settings/modsettings.h"
#include "settings/schema.h"
#include "training/modDatabase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// Times the headless bot as a separate program: it writes a training table and settings into a
// temporary home, starts `ychtd` and `natterly` as child processes, and logs in one chat client
// per sender. The first sender joins the bot's room and waits until the bot shows up there. Next,
// each sender sends one warm-up message. Then every sender keeps a window of private messages in
// flight, all drawing from one shared budget. Each `Program` owns one child process and stops it
// when destroyed, so an early return from `main` also ends the server and the bot.
const QString BotRoom = QStringLiteral("India:1");
const QString BotName = QStringLiteral("natterbot");
// Written into the bot's stored settings below as its default response.
const QString DefaultResponse = QStringLiteral("Sorry, I have no answer to that.");

// A program with its standard output collected (or thrown away) as it comes.
class Program
{
public:
    // Every chunk of output is counted in `bytes`, but a chunk is only appended to `out` while
    // `out` holds less than 64 KiB, so `out` can overshoot that by at most one chunk.
    explicit Program(bool keepOutput)
    {
        if (keepOutput)
            QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [this] {
                const QByteArray more = process.readAllStandardOutput();
                bytes += more.size();
                if (out.size() < 65536)
                    out += more;
            });
    }
    // A child still running is asked to terminate and given five seconds; after that it is killed,
    // and the final wait reaps it.
    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000))
                process.kill();
            process.waitForFinished();
        }
    }

    QProcess process;
    QByteArray out;
    qint64 bytes = 0;
};

// A client keeping `window` private messages in flight to the bot.
class Sender : public QObject
{
public:
    Sender(QRandomGenerator &random, const QString &hit, int hitPercent)
        : m_random(random)
        , m_hit(hit)
        , m_hitPercent(hitPercent)
    {
        // Only answers from the bot count, and only while a message is in flight; any other
        // private message, or one from the bot with nothing in flight, is ignored. Each counted
        // answer frees one slot, and `fill` uses it right away.
        connect(&ycht, &WSock::ReceivedPrivateMessage, this,
            [this](const QString &strUser, const QString &) {
                if (strUser != BotName || m_inFlight == 0)
                    return;
                --m_inFlight;
                ++answered;
                fill();
            });
    }

    // `budget` is shared by every sender, so it caps the messages sent by all of them together,
    // not per sender. A later call replaces the window and budget but keeps the in-flight count.
    void start(int window, int *budget)
    {
        m_window = window;
        m_budget = budget;
        fill();
    }

    WSock ycht;
    int answered = 0;

private:
    void fill()
    {
        // Sends until the shared budget is spent or this sender's window is full. For example,
        // with window 4, budget 10 and two senders, the first takes 4 (budget 6), the second takes
        // 4 (budget 2), and the last 2 go to whichever sender gets an answer first.
        while (m_budget && *m_budget > 0 && m_inFlight < m_window) {
            --*m_budget;
            ++m_inFlight;
            const bool hit = int(m_random.bounded(100)) < m_hitPercent;
            // A hit is always the same text, the message of the table's first entry; otherwise two
            // random words are sent with " qz " between them.
            ycht.ychtSendPrivateMessage(BotName,
                hit ? m_hit
                    : Bench::randomWord(m_random, 3, 7) + QStringLiteral(" qz ")
                        + Bench::randomWord(m_random, 3, 7));
        }
    }

    // Refers to one generator owned by `main` and shared by all senders, so it must outlive them.
    QRandomGenerator &m_random;
    QString m_hit;
    int m_hitPercent;
    int m_window = 1;
    int *m_budget = nullptr;
    int m_inFlight = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times the headless bot's answers to private messages, bot and server as programs."));
    parser.addHelpOption();
    Bench::PmOptions options;
    options.window = 4;
    options.entries = 1;
    options.addTo(parser);
    const QCommandLineOption consoleOption(QStringLiteral("console"),
        QStringLiteral("The bot's standard output: read (default) or null."),
        QStringLiteral("WHERE"), QStringLiteral("read"));
    const QString here = QCoreApplication::applicationDirPath();
    const QCommandLineOption natterlyOption(QStringLiteral("natterly"),
        QStringLiteral("The bot's program (default: the one of this build)."),
        QStringLiteral("PATH"), here + QStringLiteral("/../app/natterly"));
    const QCommandLineOption ychtdOption(QStringLiteral("ychtd"),
        QStringLiteral("The server's program (default: the one of this build)."),
        QStringLiteral("PATH"), here + QStringLiteral("/../server/ychtd"));
    parser.addOptions({ consoleOption, natterlyOption, ychtdOption });
    parser.process(app);
    options.readFrom(parser);
    // At least one message is timed, even if the options ask for fewer.
    const int pms = qMax(1, options.pms);
    const int senderCount = options.senders;
    const int window = options.window;
    const int entries = options.entries;
    const int hitPercent = options.hitPercent;
    // Every value other than "null" counts as "read".
    const bool readConsole = parser.value(consoleOption) != QStringLiteral("null");

    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    const QString data = home.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    // The training table and the settings where the bot finds them.
    modDatabase::setDataFolder(data);
    // The generator is seeded with the entry count, so a given count builds the same table on
    // every run.
    QRandomGenerator tableRandom(entries);
    Bench::fillTrainingTable(tableRandom, entries);
    const QString hit = modDatabase::TrainingTable().constFirst().Message;
    // The table is saved to Data.xml in the data folder and then dropped from this process's
    // memory; the bot loads it from the folder it is given with --data-dir.
    if (!modDatabase::SaveTrainingTable()) {
        std::fprintf(stderr, "bench_headlessroad: cannot write Data.xml\n");
        return 1;
    }
    modDatabase::clearTrainingTable();
    const QString configFolder = home.filePath(QStringLiteral("config/Ntly2"));
    QDir().mkpath(configFolder);
    // The settings file sits under the folder that becomes the bot's XDG_CONFIG_HOME below.
    modSettings::useStoreFile(configFolder + QStringLiteral("/Ntly2.conf"));
    BotSettings values = modSettings::builtIn();
    values.StartInAdv = false;
    values.DefaultResponse = DefaultResponse;
    modSettings::write(values);
    modSettings::useStoreFile(QString());

    Program server(false);
    // The room capacity leaves room for every sender plus some spare. The first listener is used
    // as the login server and the second as the chat server, so fewer than two means the start
    // failed.
    const QStringList listeners = startYchtd(server.process, parser.value(ychtdOption),
        { QStringLiteral("--flood"), QStringLiteral("0"), QStringLiteral("--room-capacity"),
            QString::number(senderCount + 10) },
        10000);
    if (listeners.size() < 2) {
        std::fprintf(stderr, "bench_headlessroad: the server did not start\n");
        return 1;
    }
    const QString login = listenerAddress(listeners.at(0));
    const QString chat = listenerAddress(listeners.at(1));

    Program bot(readConsole);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With both display variables removed, the bot's process sees no display.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("share")));
    // The same password the senders log in with.
    env.insert(QStringLiteral("YCHT_PASSWORD"), QStringLiteral("bench"));
    bot.process.setProcessEnvironment(env);
    if (!readConsole)
        bot.process.setStandardOutputFile(QProcess::nullDevice());
    bot.process.setStandardErrorFile(QProcess::nullDevice());
    bot.process.start(parser.value(natterlyOption),
        { QStringLiteral("--headless"), QStringLiteral("--user"), BotName,
            QStringLiteral("--login-server"), login, QStringLiteral("--chat-server"), chat,
            QStringLiteral("--data-dir"), data, QStringLiteral("--mode"),
            QStringLiteral("conversation"), QStringLiteral("--send-rate"), QStringLiteral("0"),
            QStringLiteral("--send-burst"), QStringLiteral("0"), QStringLiteral("--pm-limit"),
            QStringLiteral("0") });
    if (!bot.process.waitForStarted(10000)) {
        std::fprintf(stderr, "bench_headlessroad: the bot did not start\n");
        return 1;
    }

    // A fixed seed, so every run sends the same sequence of hits and misses.
    QRandomGenerator random(20261217);
    std::vector<std::unique_ptr<Sender>> senders;
    for (int i = 0; i < senderCount; ++i) {
        auto sender = std::make_unique<Sender>(random, hit, hitPercent);
        bool loggedIn = false;
        QObject::connect(&sender->ycht, &WSock::Connected, [&](bool on) { loggedIn = on; });
        sender->ycht.setServer_Login(login);
        sender->ycht.setServer_Chat(chat);
        sender->ycht.setLogin_Username(QStringLiteral("sender%1").arg(i + 1));
        sender->ycht.setLogin_Password(QStringLiteral("bench"));
        sender->ycht.ychtConnect();
        // Senders log in one after another, each given up to ten seconds.
        if (!Bench::waitFor([&] { return loggedIn; }, 10000)) {
            std::fprintf(stderr, "bench_headlessroad: a sender could not log in\n");
            return 1;
        }
        senders.push_back(std::move(sender));
    }
    // The bot answers once it runs, and it runs once it is in its room: the first sender waits
    // there for it, so that no first message reaches a bot that is not logged in yet.
    bool botInRoom = false;
    QObject::connect(&senders.front()->ycht, &WSock::UserEntered,
        [&](const QString &strUser) { botInRoom = botInRoom || strUser == BotName; });
    // Only the first sender joins the room, because one witness is enough to see the bot enter.
    senders.front()->ycht.ychtJoinRoom(BotRoom);
    if (!Bench::waitFor([&] { return botInRoom; }, 20000)) {
        std::fprintf(stderr, "bench_headlessroad: the bot did not come to its room\n");
        return 1;
    }
    // The bot is in its room and answering once a first message comes back.
    int warmUp = senderCount;
    for (auto &s : senders)
        s->start(1, &warmUp);
    const auto answered = [&] {
        int n = 0;
        for (auto &s : senders)
            n += s->answered;
        return n;
    };
    if (!Bench::waitFor([&] { return answered() == senderCount; }, 20000)) {
        std::fprintf(stderr, "bench_headlessroad: the bot does not answer\n");
        return 1;
    }

    // CPU and memory figures are read for the bot's process only, before and after the timed run.
    const qint64 pid = bot.process.processId();
    const Bench::ProcessUsage before = Bench::processUsage(pid);
    QElapsedTimer clock;
    clock.start();
    // A fresh shared budget of `pms` messages. Warm-up answers stay in each sender's `answered`,
    // so they are subtracted from the total afterwards.
    int budget = pms;
    for (auto &s : senders)
        s->start(window, &budget);
    // The run may take up to ten minutes; if it times out, `count` stays below `pms` and the exit
    // code is 1.
    const bool done = Bench::waitFor([&] { return answered() >= senderCount + pms; }, 600000);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const Bench::ProcessUsage after = Bench::processUsage(pid);
    const int count = answered() - senderCount;

    const double cpu = after.cpuSeconds - before.cpuSeconds;
    std::printf("bot %s, %d entr%s, %d senders x %d in flight, %d%% hits, console %s\n",
        qPrintable(parser.value(natterlyOption)), entries, entries == 1 ? "y" : "ies",
        senderCount, window, hitPercent, readConsole ? "read" : "thrown away");
    std::printf("answered %d of %d PMs in %.2f s: %.0f PMs/s\n", count, pms, seconds,
        count / seconds);
    std::printf("bot CPU %.2f s (user %.2f, system %.2f): %.1f us per answered PM\n", cpu,
        after.userSeconds - before.userSeconds, after.systemSeconds - before.systemSeconds,
        count ? cpu * 1e6 / count : 0.0);
    std::printf(
        "bot peak resident memory %.1f MiB; console %.1f MB\n", after.peakMiB, bot.bytes / 1e6);
    return done ? 0 : 1;
}
