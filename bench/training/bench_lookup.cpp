// Lookups of the training table with the index against the plain scan over the same folded
// messages, in one run, at 1,000 to 1,000,000 entries: the reply engine's chain for a message
// without an answer (five lookups), a hit in the middle of the table, and the slowest single
// lookup over many keys; the index's build time and size. Build in Release for figures worth
// reading: bench_lookup [count ...]
#include "bench/benchsupport.h"
#include "training/modDatabase.h"
#include "training/searchbuffer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double us(qint64 ns)
{
    return ns / 1e3;
}

// The missed chain of a message whose every word holds a letter that no trained message holds,
// so every search misses.
QStringList missedChain(QRandomGenerator &random)
{
    QStringList words;
    for (int i = 0; i < 5; ++i)
        words << Bench::randomWord(random, 5, 7) + QLatin1Char("jqxz"[random.bounded(4)]);
    return Bench::missedChainOf(words);
}

struct Timing
{
    double missedChain = 0; // µs for the five lookups
    double hit = 0; // µs
    double slowest = 0; // µs, the slowest single lookup of the mixed keys
    int found = 0;
};

template<typename Find>
Timing measure(
    Find find, const QStringList &chain, const QString &hit, const QStringList &keys, int repeats)
{
    Timing t;
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < repeats; ++r) {
        for (const QString &key : chain)
            t.found += find(key) >= 0;
    }
    t.missedChain = us(timer.nsecsElapsed()) / repeats;
    timer.restart();
    for (int r = 0; r < repeats; ++r)
        t.found += find(hit) >= 0 ? 0 : 1000000;
    t.hit = us(timer.nsecsElapsed()) / repeats;
    // Each key's best of three, so that a moment without the processor is not counted.
    for (const QString &key : keys) {
        double best = 1e300;
        for (int r = 0; r < 3; ++r) {
            timer.restart();
            find(key);
            best = std::min(best, us(timer.nsecsElapsed()));
        }
        t.slowest = std::max(t.slowest, best);
    }
    return t;
}

void run(int count)
{
    QTemporaryDir dir;
    modDatabase::setDataFolder(dir.path());
    QRandomGenerator random(count);
    const QStringList words = Bench::fillTrainingTable(random, count);

    QElapsedTimer timer;
    timer.start();
    modDatabase::waitForIndex();
    const double build = timer.nsecsElapsed() / 1e6;

    QStringList messages;
    for (const modDatabase::TrainingEntry &e : modDatabase::TrainingTable())
        messages << e.Message;
    SearchBuffer scanned;
    scanned.assign(messages);
    timer.restart();
    const double cpuBefore = threadCpuMs();
    const SearchBuffer::Snapshot snapshot = scanned.snapshot();
    const bool built = SearchIndex::build(snapshot.bytes, snapshot.length) != nullptr;
    const double buildHere = timer.nsecsElapsed() / 1e6;
    const double buildCpu = threadCpuMs() - cpuBefore;

    QStringList chain;
    for (const QString &key : missedChain(random))
        chain << key.toCaseFolded();
    const QString hit = messages.at(count / 2).toCaseFolded();
    // Keys of every kind: single letters, pairs, words, pieces of messages, missed words.
    QStringList keys;
    for (int i = 0; i < 2000; ++i) {
        const QString &m = messages.at(random.bounded(count));
        switch (i % 5) {
        case 0:
            keys << QString(QLatin1Char(
                Bench::TableLetters[random.bounded(int(sizeof Bench::TableLetters) - 1)]));
            break;
        case 1:
            keys << m.left(2).toCaseFolded();
            break;
        case 2:
            keys << words.at(random.bounded(int(words.size()))).toCaseFolded();
            break;
        case 3:
            keys << m.mid(m.size() / 3).toCaseFolded();
            break;
        default:
            keys << missedChain(random).at(random.bounded(5)).toCaseFolded();
        }
    }

    const int repeats = count >= 1000000 ? 5 : count >= 100000 ? 20 : 200;
    const QString field = QStringLiteral("Response1");
    const Timing index = measure(
        [&](const QString &key) {
            return modDatabase::FindResponse(key, field).isEmpty() ? -1 : 0;
        },
        chain, hit, keys, repeats * 50);
    const Timing scan = measure([&](const QString &key) { return scanned.findByScan(key); }, chain,
        hit, keys.mid(0, count >= 1000000 ? 200 : 2000), repeats);

    std::printf(
        "%d entries: index built in %.1f ms on the worker (%.1f ms on this thread, "
        "%.1f ms of its CPU%s), %.1f bytes an entry (folded messages %.1f bytes an entry)\n",
        count, build, buildHere, buildCpu, built ? "" : ", FAILED",
        double(modDatabase::indexMemoryBytes()) / count, double(scanned.memoryBytes()) / count);
    std::printf("  missed chain (5 lookups)  index %9.2f us   scan %11.2f us   (%.0fx)\n",
        index.missedChain, scan.missedChain, scan.missedChain / index.missedChain);
    std::printf("  hit in the middle         index %9.2f us   scan %11.2f us   (%.0fx)\n",
        index.hit, scan.hit, scan.hit / index.hit);
    std::printf("  slowest single lookup     index %9.2f us   scan %11.2f us\n", index.slowest,
        scan.slowest);
    if (index.found != 0 || scan.found != 0)
        std::printf("  (unexpected: a missed lookup found an answer or a hit missed)\n");
    modDatabase::clearTrainingTable();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QList<int> counts
        = Bench::countsFrom(QCoreApplication::arguments().mid(1), { 1000, 10000, 100000, 1000000 });
    if (counts.isEmpty())
        return 2;
    for (int count : counts)
        run(count);
    return 0;
}
