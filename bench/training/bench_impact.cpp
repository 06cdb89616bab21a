// The impact of one change of the training table on the answers of the known messages, at
// 100,000 entries and 10,000 known messages (and with the table's own 100,000 messages known as
// well): an entry added, edited and deleted, each the median of many changes, against a plain
// scan of the known messages (one case-folded substring test each) in the same run; the known
// messages' preparation. Build in Release for figures worth reading: bench_impact [entries]
#include "bench/benchsupport.h"
#include "training/entrytable.h"
#include "training/knownmessages.h"
#include "training/modDatabase.h"
#include "training/trainingimpact.h"
#include "training/trainingstore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double ms(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

struct Figures
{
    double added = 0, edited = 0, deleted = 0, slowest = 0;
    qsizetype changed = 0;
};

Figures measure(EntryTable &table, const KnownMessages &known, const QStringList &words,
    QRandomGenerator &random, int repeats)
{
    std::vector<double> added, edited, deleted;
    Figures f;
    for (int r = 0; r < repeats; ++r) {
        const modDatabase::TrainingEntry entry { Bench::randomText(random, words, 5),
            Bench::randomText(random, words, 6), QString(), QString() };
        const int at = int(random.bounded(table.count()));
        const TrainingChange changes[] = { TrainingChange::added(entry),
            TrainingChange::edited(at, entry), TrainingChange::deleted(at) };
        std::vector<double> *lists[] = { &added, &edited, &deleted };
        for (int c = 0; c < 3; ++c) {
            QElapsedTimer timer;
            timer.start();
            const QList<ImpactItem> items = TrainingImpact::of(table, changes[c], known);
            const double t = ms(timer);
            lists[c]->push_back(t);
            f.slowest = std::max(f.slowest, t);
            f.changed += items.size();
        }
    }
    f.added = median(added);
    f.edited = median(edited);
    f.deleted = median(deleted);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QList<int> counts = Bench::countsFrom(app.arguments().mid(1), { 100000 });
    const int knownCount = 10000;
    const int repeats = 30;

    for (const int count : counts) {
        QRandomGenerator random(20261217);
        const QStringList words = Bench::fillTrainingTable(random, count);
        EntryTable &table = modDatabase::currentStore().table();
        table.waitForIndex();

        QStringList texts;
        for (int i = 0; i < knownCount; ++i)
            texts << Bench::randomText(random, words, 8);

        QElapsedTimer timer;
        timer.start();
        KnownMessages known;
        for (const QString &text : std::as_const(texts))
            known.add(text, KnownMessages::PrivateMessage);
        const double prepared = ms(timer);

        // The anchor: every known message tested once for a word.
        std::vector<double> scans;
        int hits = 0;
        for (int r = 0; r < repeats; ++r) {
            const QString word = words.at(int(random.bounded(int(words.size())))).toCaseFolded();
            timer.restart();
            for (const QString &text : std::as_const(texts))
                hits += text.toCaseFolded().contains(word);
            scans.push_back(ms(timer));
        }

        const Figures f = measure(table, known, words, random, repeats);
        std::printf("%d entries, %d known messages (prepared in %.1f ms):\n", count,
            known.count(), prepared);
        std::printf("  one change: added %.2f ms, edited %.2f ms, deleted %.2f ms (median of %d; "
                    "slowest %.2f ms; %.1f answers changed a change)\n",
            f.added, f.edited, f.deleted, repeats, f.slowest, double(f.changed) / (3 * repeats));
        std::printf("  anchor, a plain scan of the known messages: %.2f ms (%d hits)\n",
            median(scans), hits);

        // The table's own messages known as well, as the training dialogs have them.
        timer.restart();
        known.addTrained(table.entries());
        const double preparedAll = ms(timer);
        const Figures all = measure(table, known, words, random, repeats);
        std::printf("%d entries, %d known messages with the trained ones (those prepared in "
                    "%.1f ms):\n",
            count, known.count(), preparedAll);
        std::printf("  one change: added %.2f ms, edited %.2f ms, deleted %.2f ms (median of %d; "
                    "slowest %.2f ms; %.1f answers changed a change)\n",
            all.added, all.edited, all.deleted, repeats, all.slowest,
            double(all.changed) / (3 * repeats));
    }
    return 0;
}
