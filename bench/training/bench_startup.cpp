// The start-up of the headless bot (the natterly program) with 100,000 trained entries in a
// sorted and in a random-order Data.xml, against the same start-up without a training file in
// the same run: the time from starting the process to its "Connecting" status line, which it
// prints once the training table is loaded. Build in Release for figures worth reading:
// bench_startup [count]
#include "bench/benchsupport.h"
#include "training/modDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

struct Timing
{
    double ms = -1; // wall clock
    double cpuMs = -1; // the main thread's time on a processor
};

// The processor time of a process's main thread so far, from the scheduler's statistics.
double mainThreadCpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    return stat.readAll().split(' ').constFirst().toLongLong() / 1e6;
}

// Time to the status line, or -1.
Timing startUp(const QString &dataFolder, const QString &configFolder)
{
    QProcess bot;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("YCHT_PASSWORD"), QStringLiteral("secret"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder);
    bot.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    // Port 1 refuses at once; the bot only needs to get as far as trying.
    bot.start(QStringLiteral(NATTERLY_PROGRAM),
        { QStringLiteral("--headless"), QStringLiteral("--data-dir"), dataFolder,
            QStringLiteral("--user"), QStringLiteral("bench"), QStringLiteral("--login-server"),
            QStringLiteral("127.0.0.1:1"), QStringLiteral("--chat-server"),
            QStringLiteral("127.0.0.1:1") });
    Timing t;
    QByteArray seen;
    while (t.ms < 0 && bot.waitForReadyRead(30000)) {
        seen += bot.readAllStandardOutput();
        if (seen.contains("Connecting")) {
            t.ms = timer.nsecsElapsed() / 1e6;
            t.cpuMs = mainThreadCpuMs(bot.processId());
        }
    }
    bot.terminate();
    if (!bot.waitForFinished(10000))
        bot.kill();
    bot.waitForFinished();
    return t;
}

Timing bestOf(int runs, const QString &dataFolder, const QString &configFolder)
{
    Timing best { 1e300, 1e300 };
    for (int r = 0; r < runs; ++r) {
        const Timing t = startUp(dataFolder, configFolder);
        if (t.ms < 0)
            return t;
        best.ms = std::min(best.ms, t.ms);
        best.cpuMs = std::min(best.cpuMs, t.cpuMs);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QCoreApplication::arguments().at(1).toInt() : 100000;
    QTemporaryDir config;
    QTemporaryDir empty;
    QTemporaryDir random;
    QTemporaryDir sorted;

    // The random-order file as the benchmark table is written; the sorted one is the same
    // table after a load, saved again.
    QRandomGenerator generator(count);
    Bench::fillTrainingTable(generator, count);
    modDatabase::setDataFolder(random.path());
    modDatabase::SaveTrainingTable();
    modDatabase::clearTrainingTable();
    modDatabase::LoadTrainingTable();
    modDatabase::setDataFolder(sorted.path());
    modDatabase::SaveTrainingTable();
    modDatabase::clearTrainingTable();

    // The first run writes the built-in settings; it is not counted.
    startUp(empty.path(), config.path());
    const Timing none = bestOf(3, empty.path(), config.path());
    const Timing inOrder = bestOf(3, sorted.path(), config.path());
    const Timing shuffled = bestOf(3, random.path(), config.path());
    std::printf("headless start-up to the first status line after the load (best of 3; the "
                "main thread's processor time beside it)\n");
    std::printf("  without a training file      %8.1f ms  %8.1f ms of CPU\n", none.ms, none.cpuMs);
    std::printf("  %7d entries, sorted       %8.1f ms  %8.1f ms of CPU\n", count, inOrder.ms,
        inOrder.cpuMs);
    std::printf("  %7d entries, random order %8.1f ms  %8.1f ms of CPU\n", count, shuffled.ms,
        shuffled.cpuMs);
    return none.ms < 0 || inOrder.ms < 0 || shuffled.ms < 0;
}
