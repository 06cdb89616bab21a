// Prints load time, memory, save time and lookup times of the training table for 1,000, 10,000
// and 100,000 entries in random order. Build in Release for figures worth reading.
#include "bench/benchsupport.h"
#include "training/modDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <malloc.h>

namespace {

double ms(const QElapsedTimer &timer)
{
    // nsecsElapsed() divided by 1e6 gives milliseconds with a fractional part, which is finer than
    // elapsed() and is needed for lookups well under a millisecond.
    return timer.nsecsElapsed() / 1e6;
}

// Scans every entry of the training table and stops at the first case-insensitive match. It serves
// both as the filter for the missed chain and as the per-entry baseline that run() times.
bool anyContains(const QString &text)
{
    for (const modDatabase::TrainingEntry &e : modDatabase::TrainingTable()) {
        if (e.Message.contains(text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The missed chain of a message made of the table's letters, so that every search runs to the
// end of the table.
QStringList missedChain(QRandomGenerator &random)
{
    // Draws five new words each time until no link of their chain is contained in any message. If
    // every draw matched, this would never return.
    for (;;) {
        QStringList words;
        for (int i = 0; i < 5; ++i)
            words << Bench::randomWord(random, 6, 8);
        const QStringList chain = Bench::missedChainOf(words);
        if (std::none_of(chain.begin(), chain.end(), anyContains))
            return chain;
    }
}

double missedChainMs(const QStringList &chain, int repeats)
{
    QElapsedTimer timer;
    timer.start();
    int found = 0;
    for (int r = 0; r < repeats; ++r) {
        // The first link is looked up with Response2 and the other four with Response1. Any
        // non-empty answer adds to found, which should stay 0 for a missed chain.
        found += !modDatabase::FindResponse(chain.at(0), QStringLiteral("Response2")).isEmpty();
        for (int i = 1; i < 5; ++i)
            found += !modDatabase::FindResponse(chain.at(i), QStringLiteral("Response1")).isEmpty();
    }
    // This is the average time of one repeat, that is, five lookups.
    const double each = ms(timer) / repeats;
    if (found != 0)
        std::printf("  (unexpected: a lookup of the missed chain found an answer)\n");
    return each;
}

void run(int count)
{
    QTemporaryDir dir;
    modDatabase::setDataFolder(dir.path());
    // Seeding with the entry count gives the same table and chain for each size on every run.
    QRandomGenerator random(count);
    const QStringList words = Bench::fillTrainingTable(random, count);
    QElapsedTimer timer;
    timer.start();
    // This first save has no earlier Data.xml in the fresh temporary folder, which is why its line
    // is printed as "no backup".
    modDatabase::SaveTrainingTable();
    const double firstSave = ms(timer);
    // Emptying the table first means the heap difference below counts only what the load builds.
    modDatabase::clearTrainingTable();

    const double heapBefore = Bench::heapBytes();
    timer.restart();
    modDatabase::LoadTrainingTable();
    const double load = ms(timer);
    // The difference in heap bytes is divided by count when printed. For example, 25 MB over
    // 100,000 entries prints 250 bytes per entry.
    const double heap = Bench::heapBytes() - heapBefore;

    timer.restart();
    // This second save finds the first save's Data.xml, which is why its line is printed as "with
    // Data.bak".
    const bool saved = modDatabase::SaveTrainingTable();
    const double save = ms(timer);

    const QStringList chain = missedChain(random);
    // The 100,000-entry table gets 50 repeats instead of 500 to keep the run short.
    const double missed = missedChainMs(chain, count >= 100000 ? 50 : 500);
    // Index count / 2 is the middle entry, for example entry 5,000 of 10,000.
    const QString hitText = modDatabase::TrainingTable().at(count / 2).Message;
    timer.restart();
    const int hitRepeats = 200;
    int hits = 0;
    for (int r = 0; r < hitRepeats; ++r)
        hits += !modDatabase::FindResponse(hitText, QStringLiteral("Response1")).isEmpty();
    const double hit = ms(timer) / hitRepeats;

    // The lookup as first written: a case-insensitive containment test per entry.
    timer.restart();
    // This runs once and is not averaged, so it is noisier than the other figures.
    const bool naiveFound = anyContains(chain.at(0));
    const double naive = ms(timer);

    std::printf("%d entries (Data.xml %.1f MB)\n", count,
        QFileInfo(dir.filePath(QStringLiteral("Data.xml"))).size() / 1e6);
    std::printf("  load                      %9.2f ms\n", load);
    std::printf(
        "  table in memory           %9.2f MB (%.0f bytes per entry)\n", heap / 1e6, heap / count);
    std::printf("  save (first, no backup)   %9.2f ms\n", firstSave);
    std::printf("  save (with Data.bak)      %9.2f ms%s\n", save, saved ? "" : "  FAILED");
    std::printf("  missed chain, 5 lookups   %9.3f ms\n", missed);
    std::printf("  hit (entry in the middle) %9.3f ms (%d of %d found)\n", hit, hits, hitRepeats);
    std::printf("  one missed lookup by per-entry case-insensitive contains, for comparison: "
                "%.3f ms%s\n",
        naive, naiveFound ? " (unexpected: found)" : "");

    // The one-by-one insertion is measured only for 1,000 and 10,000 entries.
    if (count <= 10000) {
        // The one-by-one insertion that the load replaces, for comparison.
        modDatabase::clearTrainingTable();
        QStringList contents;
        for (int i = 0; i < count; ++i)
            contents << QStringLiteral("<Message>%1</Message><Response1>r</Response1>")
                            .arg(Bench::randomText(random, words, 6));
        timer.restart();
        // The messages are built before the timer restarts, so only the InsertSorted calls are
        // timed.
        for (const QString &c : contents)
            modDatabase::InsertSorted(QStringLiteral("xml\\entry"), c);
        std::printf(
            "  one-by-one insertion      %9.2f ms (the load as first written)\n", ms(timer));
    }
    // The table is left empty so the next size starts from nothing.
    modDatabase::clearTrainingTable();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Entry counts may be given on the command line: bench_training 100000
    const QList<int> counts
        = Bench::countsFrom(QCoreApplication::arguments().mid(1), { 1000, 10000, 100000 });
    // Returns 2 when countsFrom yields no count at all.
    if (counts.isEmpty())
        return 2;
    for (int count : counts)
        run(count);
    return 0;
}
