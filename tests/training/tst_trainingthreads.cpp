// The table's work on other threads, driven into the moments where it meets the window
// thread's: the index being built while entries are edited, the table saved, the table cleared
// (a training dialog closing, a fresh load) and lookups made; the load decoding on workers while
// the previous index is still being built and lookups come in between. Every answer is checked
// against a plain scan of the table. Under ThreadSanitizer (tests labelled `threads` in
// scripts/test.sh) these are the roads that must show no race.
#include "tests/support/trainingdata.h"
#include "training/modDatabase.h"

#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

using modDatabase::TrainingEntry;

namespace {

// Large enough that building its index takes a while, so that what follows a request happens
// while the worker still reads the messages (and, with fewer entries, just after it ends).
constexpr int TableSize = 10000;

QString randomMessage(QRandomGenerator &random)
{
    static const QString Alphabet = QStringLiteral("abcdeABCDE xyzäÄß");
    QString message;
    const int length = 4 + random.bounded(24);
    for (int k = 0; k < length; ++k)
        message += Alphabet.at(random.bounded(int(Alphabet.size())));
    return message;
}

void fillRandom(QRandomGenerator &random, int count)
{
    for (int i = 0; i < count; ++i) {
        modDatabase::AppendEntry();
        modDatabase::setEntry(modDatabase::CurrentIndex(),
            { randomMessage(random), QStringLiteral("r%1").arg(i), QString(), QString() });
    }
}

// What FindResponse must answer: Response1 of the first entry, in table order, whose message
// (case-folded in `folded`) holds the key without regard to case.
QString scanned(const QStringList &folded, const QString &key)
{
    const QString foldedKey = key.toCaseFolded();
    for (int i = 0; i < folded.size(); ++i) {
        if (foldedKey.isEmpty() ? !folded.at(i).isEmpty() : folded.at(i).contains(foldedKey))
            return modDatabase::TrainingTable().text(i, TrainingEntries::Response1);
    }
    return QString();
}

// A few lookups, as private messages arriving would make them: pieces of messages in the
// table, and keys found nowhere. False with a message at the first wrong answer.
bool lookupsAnswerAsTheScan(QRandomGenerator &random, int count, QString *failure)
{
    const TrainingEntries &table = modDatabase::TrainingTable();
    QStringList folded;
    folded.reserve(table.size());
    for (int i = 0; i < table.size(); ++i)
        folded.append(table.text(i, TrainingEntries::Message).toCaseFolded());
    for (int n = 0; n < count; ++n) {
        QString key = QStringLiteral("no such text %1").arg(n);
        if (table.size() > 0 && n % 4 != 0) {
            const QString m = table.text(random.bounded(int(table.size())), TrainingEntries::Message);
            if (!m.isEmpty()) {
                const int from = random.bounded(int(m.size()));
                key = m.mid(from, 1 + random.bounded(int(m.size()) - from)).toUpper();
            }
        }
        const QString answer = modDatabase::FindResponse(key, QStringLiteral("Response1"));
        const QString expected = scanned(folded, key);
        if (answer != expected) {
            *failure = QStringLiteral("key \"%1\": \"%2\" instead of \"%3\"")
                           .arg(key, answer, expected);
            return false;
        }
    }
    return true;
}

} // namespace

class tst_trainingthreads : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TrainingData> m_data;

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_data = std::make_unique<TrainingData>();
        QVERIFY(m_data->isValid());
    }

    void cleanup()
    {
        modDatabase::clearTrainingTable();
        m_data.reset();
    }

    // Each round asks for a new index and at once changes the table under it, in the way the
    // row names: the change meets the worker reading the messages, or just done with them.
    void changesDuringARebuild_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("size");
        QTest::newRow("an edit of a covered message") << "edit" << TableSize;
        QTest::newRow("an edit, small table") << "edit" << 300;
        QTest::newRow("a delete") << "delete" << TableSize;
        QTest::newRow("an append") << "append" << TableSize;
        QTest::newRow("a save (a dialog's Save or close)") << "save" << TableSize;
        QTest::newRow("the table cleared") << "clear" << TableSize;
        QTest::newRow("the table cleared, small table") << "clear" << 300;
    }

    void changesDuringARebuild()
    {
        QFETCH(QString, change);
        QFETCH(int, size);
        QRandomGenerator random(7);
        fillRandom(random, size);
        QString failure;
        for (int round = 0; round < 12; ++round) {
            if (modDatabase::EntryCount() == 0)
                fillRandom(random, size);
            // A changed covered message drops the index and asks for a new one.
            const int at = random.bounded(modDatabase::EntryCount());
            modDatabase::setEntry(at,
                { randomMessage(random), QStringLiteral("edited %1").arg(round), QString(),
                    QString() });
            modDatabase::rebuildIndex();

            if (change == QLatin1String("edit")) {
                for (int k = 0; k < 5; ++k) {
                    modDatabase::setEntry(random.bounded(modDatabase::EntryCount()),
                        { randomMessage(random), QStringLiteral("e%1.%2").arg(round).arg(k),
                            QString(), QString() });
                }
            } else if (change == QLatin1String("delete")) {
                QVERIFY(modDatabase::DeleteEntry(random.bounded(modDatabase::EntryCount())));
            } else if (change == QLatin1String("append")) {
                modDatabase::AppendEntry();
                modDatabase::setEntry(modDatabase::CurrentIndex(),
                    { QStringLiteral("appended %1").arg(round), QStringLiteral("a%1").arg(round),
                        QString(), QString() });
            } else if (change == QLatin1String("save")) {
                QVERIFY2(modDatabase::SaveTrainingTable(), qPrintable(modDatabase::lastSaveError()));
            } else {
                modDatabase::clearTrainingTable();
            }
            QVERIFY2(lookupsAnswerAsTheScan(random, 20, &failure), qPrintable(failure));
            // Every other round the worker is let finish, so the next change meets an index
            // that is ready but not yet taken into use.
            if (round % 2 == 1) {
                modDatabase::waitForIndex();
                QVERIFY2(lookupsAnswerAsTheScan(random, 20, &failure), qPrintable(failure));
            }
        }
        modDatabase::waitForIndex();
        QCOMPARE(modDatabase::indexedEntryCount(), modDatabase::EntryCount());
        QVERIFY2(lookupsAnswerAsTheScan(random, 50, &failure), qPrintable(failure));
    }

    // A load (decoded on worker threads) while the index of the table before it is still being
    // built, lookups arriving before and after each step; then a load into a table that holds
    // entries (inserted one by one while an index of them is built).
    void loadWhileLookupsArrive()
    {
        QRandomGenerator random(11);
        fillRandom(random, TableSize);
        QVERIFY2(modDatabase::SaveTrainingTable(), qPrintable(modDatabase::lastSaveError()));
        QStringList loaded;
        QString failure;
        for (int round = 0; round < 6; ++round) {
            // An edit asks for an index; the load then clears the table under the build.
            modDatabase::setEntry(random.bounded(modDatabase::EntryCount()),
                { randomMessage(random), QStringLiteral("x"), QString(), QString() });
            QVERIFY2(lookupsAnswerAsTheScan(random, 10, &failure), qPrintable(failure));
            modDatabase::clearTrainingTable();
            QVERIFY2(lookupsAnswerAsTheScan(random, 5, &failure), qPrintable(failure));
            modDatabase::LoadTrainingTable();
            QVERIFY(modDatabase::lastLoadProblem().isEmpty());
            QCOMPARE(modDatabase::EntryCount(), TableSize);
            if (round == 0)
                loaded = TrainingData::table();
            // The first lookups scan while the new index is built.
            QVERIFY2(lookupsAnswerAsTheScan(random, 20, &failure), qPrintable(failure));
        }
        QCOMPARE(TrainingData::table(), loaded);
    }

    // A load into a table that holds entries (each inserted in its place) while the index of
    // that table is being built, and lookups before and after.
    void loadOverATableDuringARebuild()
    {
        QRandomGenerator random(13);
        fillRandom(random, 400);
        QVERIFY2(modDatabase::SaveTrainingTable(), qPrintable(modDatabase::lastSaveError()));
        QString failure;
        for (int round = 0; round < 4; ++round) {
            modDatabase::setEntry(random.bounded(modDatabase::EntryCount()),
                { randomMessage(random), QStringLiteral("y"), QString(), QString() });
            modDatabase::rebuildIndex();
            modDatabase::LoadTrainingTable();
            QCOMPARE(modDatabase::EntryCount(), 400 * (round + 2));
            QVERIFY2(lookupsAnswerAsTheScan(random, 20, &failure), qPrintable(failure));
        }
        modDatabase::waitForIndex();
        QCOMPARE(modDatabase::indexedEntryCount(), modDatabase::EntryCount());
        QVERIFY2(lookupsAnswerAsTheScan(random, 50, &failure), qPrintable(failure));
    }
};

QTEST_GUILESS_MAIN(tst_trainingthreads)
#include "tst_trainingthreads.moc"
