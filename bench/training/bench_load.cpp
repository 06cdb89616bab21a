// The load of Data.xml at 100,000 and 1,000,000 entries in random order, against a
// std::stable_sort of the same messages with QCollator in the same run, with the memory the
// load needs at its peak and keeps. Build in Release for figures worth reading:
// bench_load [--locale NAME] [count ...]   (the locale of the table's order; the system's by
// default)
#include "bench/benchsupport.h"
#include "training/modDatabase.h"

#include <QCollator>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

double cpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The resident high-water mark since the last reset, in MiB.
double peakMiB()
{
    return Bench::processUsage(QCoreApplication::applicationPid()).peakMiB;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// In a fresh process, so that the heap holds nothing from writing the file: the load, then the
// anchor over the same messages in a random order.
int measure(const QString &folder, int count)
{
    modDatabase::setDataFolder(folder);
    const double fileMB = QFileInfo(folder + QStringLiteral("/Data.xml")).size() / 1e6;
    const double before = Bench::residentMiB();
    const double heapBefore = Bench::heapBytes();
    resetPeak();
    const double cpuBefore = cpuMs();
    QElapsedTimer timer;
    timer.start();
    modDatabase::LoadTrainingTable();
    const double load = timer.nsecsElapsed() / 1e6;
    const double loadCpu = cpuMs() - cpuBefore;
    const double peak = peakMiB();
    const double heap = Bench::heapBytes() - heapBefore;
    const bool ok = modDatabase::EntryCount() == count;
    // The index is built on a worker after the load; what the table keeps is what the process
    // keeps once it is built, less the index.
    resetPeak();
    modDatabase::waitForIndex();
    const double peakWithIndex = peakMiB();
    const double indexMiB = modDatabase::indexMemoryBytes() / 1048576.0;
    const double keptWithIndex = Bench::residentMiB();
    const double kept = keptWithIndex - indexMiB;

    // A save of the table (as every training dialog makes on closing), and what it needs
    // beside the table.
    resetPeak();
    const double residentBeforeSave = Bench::residentMiB();
    timer.restart();
    const bool saved = modDatabase::SaveTrainingTable();
    const double save = timer.nsecsElapsed() / 1e6;
    const double savePeak = peakMiB() - residentBeforeSave;

    QStringList messages;
    messages.reserve(count);
    for (const modDatabase::TrainingEntry &e : modDatabase::TrainingTable())
        messages << e.Message;
    QRandomGenerator random(count);
    std::shuffle(messages.begin(), messages.end(), random);
    QCollator collator { QLocale() };
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const double sortCpuBefore = cpuMs();
    timer.restart();
    std::stable_sort(messages.begin(), messages.end(),
        [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    const double anchor = timer.nsecsElapsed() / 1e6;
    const double anchorCpu = cpuMs() - sortCpuBefore;

    std::printf("%d entries in random order (Data.xml %.1f MB, locale %s)%s\n", count, fileMB,
        qPrintable(QLocale().name()), ok ? "" : "  WRONG COUNT");
    std::printf("  load                          %9.1f ms, %9.1f ms of CPU\n", load, loadCpu);
    std::printf("  stable_sort with QCollator    %9.1f ms, %9.1f ms of CPU   load / sort %.2fx "
                "(CPU %.2fx)\n",
        anchor, anchorCpu, load / anchor, loadCpu / anchorCpu);
    std::printf(
        "  resident: peak of the load  +%8.1f MiB, table kept +%.1f MiB   peak / kept %.2fx\n",
        peak - before, kept - before, (peak - before) / (kept - before));
    std::printf("  table kept                    %9.1f bytes an entry (small blocks on the heap "
                "%.1f)\n",
        (kept - before) * 1048576.0 / count, heap / count);
    std::printf("  index                         %9.1f bytes an entry; peak while it was built "
                "+%.1f MiB over the table\n",
        indexMiB * 1048576.0 / count, peakWithIndex - kept);
    std::printf("  save                          %9.1f ms, peak +%.1f MiB over what the process "
                "held%s\n",
        save, savePeak, saved ? "" : "  FAILED");
    std::fflush(stdout);
    return ok && saved ? 0 : 1;
}

void run(int count, const QStringList &localeArguments)
{
    QTemporaryDir dir;
    modDatabase::setDataFolder(dir.path());
    QRandomGenerator random(count);
    Bench::fillTrainingTable(random, count);
    modDatabase::SaveTrainingTable();
    modDatabase::clearTrainingTable();
    std::fflush(stdout);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
        localeArguments
            + QStringList { QStringLiteral("--measure"), dir.path(), QString::number(count) });
    child.waitForFinished(-1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    QStringList localeArguments;
    const qsizetype localeAt = arguments.indexOf(QStringLiteral("--locale"));
    if (localeAt >= 0 && localeAt + 1 < arguments.size()) {
        QLocale::setDefault(QLocale(arguments.at(localeAt + 1)));
        localeArguments = arguments.mid(localeAt, 2);
        arguments.remove(localeAt, 2);
    }
    if (arguments.size() == 3 && arguments.at(0) == QLatin1String("--measure"))
        return measure(arguments.at(1), arguments.at(2).toInt());
    const QList<int> counts = Bench::countsFrom(arguments, { 100000, 1000000 });
    if (counts.isEmpty())
        return 2;
    for (int count : counts)
        run(count, localeArguments);
    return 0;
}
