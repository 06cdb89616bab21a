// The lookup index against the plain scan: the first message, in table order, holding the key
// without regard to case, on random tables and after every kind of edit.
#include "tests/support/trainingdata.h"
#include "training/modDatabase.h"
#include "training/searchbuffer.h"
#include "training/searchindex.h"

#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using modDatabase::TrainingEntry;

namespace {

// What FindResponse looks for, written as plainly as it can be (over the folded messages).
int plainScan(const QStringList &foldedMessages, const QString &key)
{
    // The key is folded here, and the messages are folded by the caller. An empty key matches the
    // first non-empty message, not message 0, so a table of empty messages gives -1 even for the
    // empty key.
    const QString folded = key.toCaseFolded();
    for (int i = 0; i < foldedMessages.size(); ++i) {
        if (key.isEmpty() ? !foldedMessages.at(i).isEmpty() : foldedMessages.at(i).contains(folded))
            return i;
    }
    return -1;
}

// Takes the list by value and folds each message in place, leaving the caller's list untouched.
QStringList folded(QStringList messages)
{
    for (QString &m : messages)
        m = m.toCaseFolded();
    return messages;
}

// Messages over a small alphabet, so that keys match many of them at many places: repeated
// messages, case variants, empty ones, letters beyond ASCII (ß, Σ/σ/ς, a pair of surrogates).
QStringList randomMessages(
    QRandomGenerator &random, int count, const QString &alphabet, int maxLength, int emptyEvery)
{
    QStringList messages;
    for (int i = 0; i < count; ++i) {
        // With emptyEvery 0 no message is empty; with 1, bounded(1) is always 0, so every message
        // is empty.
        if (emptyEvery && random.bounded(emptyEvery) == 0) {
            messages << QString();
        } else if (i > 0 && random.bounded(6) == 0) {
            QString twin = messages.at(random.bounded(i));
            if (random.bounded(2))
                twin = twin.toUpper();
            messages << twin;
        } else {
            QString message;
            // The length lies between 1 and maxLength. Characters are drawn one code unit at a
            // time, so the two halves of the surrogate pair in Wide can land in a message apart.
            const int length = 1 + random.bounded(maxLength);
            for (int k = 0; k < length; ++k)
                message += alphabet.at(random.bounded(int(alphabet.size())));
            messages << message;
        }
    }
    return messages;
}

// Pieces of the messages (hits), pieces across the end of one message and the start of the
// next (which must never match as such), keys longer than every message, random keys and
// the empty key.
QStringList keysFor(
    QRandomGenerator &random, const QStringList &messages, const QString &alphabet, int count)
{
    // The fixed keys are the empty key and the first and last code unit of the alphabet.
    QStringList keys { QString(), alphabet.left(1), alphabet.right(1) };
    int longest = 0;
    for (const QString &m : messages)
        longest = std::max(longest, int(m.size()));
    // A run of the first letter one longer than the longest message, which no message can hold.
    keys << QString(longest + 1, alphabet.at(0));
    for (int k = 0; k < count; ++k) {
        // The messages must not be empty, because bounded(0) has no valid result; every caller
        // passes at least one message.
        const int i = random.bounded(int(messages.size()));
        const QString &m = messages.at(i);
        switch (random.bounded(4)) {
        case 0:
            if (!m.isEmpty()) {
                const int from = random.bounded(int(m.size()));
                // from lies in [0, size) and the length in [1, size - from], so the piece is never
                // empty and always lies inside m. For example, m = "abc" and from = 1 give "b" or
                // "bc".
                keys << m.mid(from, 1 + random.bounded(int(m.size()) - from));
            }
            break;
        case 1:
            // The last 1 to size characters of m, followed by the first 1 to 3 characters of the
            // next message. The plain scan decides whether such a key occurs inside a single
            // message.
            if (i + 1 < messages.size() && !m.isEmpty())
                keys << m.right(1 + random.bounded(int(m.size())))
                        + messages.at(i + 1).left(1 + random.bounded(3));
            break;
        case 2: {
            QString key;
            const int length = 1 + random.bounded(6);
            for (int c = 0; c < length; ++c)
                key += alphabet.at(random.bounded(int(alphabet.size())));
            // A random key of 1 to 6 characters, upper-cased half the time.
            keys << (random.bounded(2) ? key.toUpper() : key);
            break;
        }
        default:
            // The whole message upper-cased, which only folding can match.
            keys << m.toUpper();
        }
    }
    return keys;
}

void indexWholeBuffer(SearchBuffer &buffer)
{
    // Snapshot, build and install, in that order. install returns false when it takes the index,
    // and afterwards every message must be covered.
    const SearchBuffer::Snapshot snapshot = buffer.snapshot();
    std::unique_ptr<SearchIndex> index = SearchIndex::build(snapshot.bytes, snapshot.length);
    QVERIFY(index);
    QVERIFY(!buffer.install(std::move(index), snapshot.count, snapshot.generation));
    QCOMPARE(buffer.indexedCount(), buffer.count());
}

const QString Ascii = QStringLiteral("abAB c");
const QString Wide = QStringLiteral("aAß σΣςé\u00C9\U0001F600\u4E2D");

} // namespace

class tst_searchindex : public QObject
{
    Q_OBJECT
private:
    // Recreated before every test by init.
    std::unique_ptr<TrainingData> m_data;

    void compareAll(
        const SearchBuffer &buffer, const QStringList &messages, const QStringList &keys)
    {
        const QStringList foldedMessages = folded(messages);
        for (const QString &key : keys) {
            const int expected = plainScan(foldedMessages, key);
            // Both the index lookup and the scan take an already folded key and must each equal
            // the plain scan. On a mismatch all three answers are reported.
            if (buffer.find(key.toCaseFolded()) != expected
                || buffer.findByScan(key.toCaseFolded()) != expected)
                QFAIL(qPrintable(QStringLiteral("key \"%1\": index %2, scan %3, expected %4")
                                     .arg(key)
                                     .arg(buffer.find(key.toCaseFolded()))
                                     .arg(buffer.findByScan(key.toCaseFolded()))
                                     .arg(expected)));
        }
    }

    QStringList tableMessages()
    {
        QStringList out;
        for (const TrainingEntry &e : modDatabase::TrainingTable())
            out << e.Message;
        return out;
    }

    // Goes through FindResponse with the unfolded key. The wanted value is Response1 of the first
    // matching entry, or an empty string when none matches.
    void compareTable(QRandomGenerator &random, const QString &alphabet)
    {
        const QStringList messages = tableMessages();
        const QStringList foldedMessages = folded(messages);
        for (const QString &key : keysFor(random, messages, alphabet, 300)) {
            const int expected = plainScan(foldedMessages, key);
            const QString wanted
                = expected < 0 ? QString() : modDatabase::TrainingTable().at(expected).Response1;
            if (modDatabase::FindResponse(key, QStringLiteral("Response1")) != wanted)
                QFAIL(qPrintable(
                    QStringLiteral("key \"%1\": expected entry %2").arg(key).arg(expected)));
        }
    }

private Q_SLOTS:
    // Qt's test mode moves the standard writable locations to test folders, so saving the table
    // does not touch the user's data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_data = std::make_unique<TrainingData>();
        QVERIFY(m_data->isValid());
    }

    void indexAnswersAsTheScan_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("alphabet");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<int>("emptyEvery");
        QTest::addColumn<quint32>("seed");
        // The columns are the message count, the alphabet, the longest message, one empty message
        // in about emptyEvery (0 for none), and the seed.
        QTest::newRow("one message") << 1 << Ascii << 5 << 0 << 1u;
        QTest::newRow("only empty messages") << 20 << Ascii << 5 << 1 << 2u;
        QTest::newRow("short, many twins") << 300 << Ascii << 4 << 7 << 3u;
        QTest::newRow("beyond ASCII") << 500 << Wide << 8 << 9 << 4u;
        // Enough suffixes for several blocks and groups of the range minimum.
        QTest::newRow("several groups") << 3000 << Ascii << 30 << 50 << 5u;
        QTest::newRow("many groups") << 30000 << QStringLiteral("abcdefghAB ") << 12 << 100 << 6u;
        QTest::newRow("long messages") << 200 << Wide << 400 << 0 << 7u;
    }

    void indexAnswersAsTheScan()
    {
        QFETCH(int, count);
        QFETCH(QString, alphabet);
        QFETCH(int, maxLength);
        QFETCH(int, emptyEvery);
        QFETCH(quint32, seed);
        // A fixed seed per row makes every failure repeat exactly.
        QRandomGenerator random(seed);
        const QStringList messages = randomMessages(random, count, alphabet, maxLength, emptyEvery);
        SearchBuffer buffer;
        buffer.assign(messages);
        indexWholeBuffer(buffer);
        compareAll(buffer, messages, keysFor(random, messages, alphabet, 2000));
    }

    void bufferEditsKeepAnswersExact()
    {
        QRandomGenerator random(11);
        QStringList messages = randomMessages(random, 800, Ascii, 10, 20);
        SearchBuffer buffer;
        buffer.assign(messages);
        indexWholeBuffer(buffer);

        // Appended messages form a tail behind the index.
        for (int i = 0; i < 50; ++i) {
            const QString m = randomMessages(random, 1, Ascii, 10, 5).constFirst();
            buffer.append(m);
            messages << m;
        }
        QCOMPARE(buffer.indexedCount(), 800);
        compareAll(buffer, messages, keysFor(random, messages, Ascii, 500));

        // Edits, removals and insertions in the tail keep the index.
        buffer.replace(820, QStringLiteral("tail edit"));
        messages[820] = QStringLiteral("tail edit");
        buffer.remove(810);
        messages.removeAt(810);
        buffer.insert(805, QStringLiteral("tail insert"));
        messages.insert(805, QStringLiteral("tail insert"));
        QCOMPARE(buffer.indexedCount(), 800);
        // "tail edit" is added to the keys so that the replaced message itself is looked up.
        compareAll(buffer, messages, keysFor(random, messages, Ascii, 500) << "tail edit");

        // Any change to an indexed message drops the index.
        for (const int kind : { 0, 1, 2 }) {
            // A position below 800 always falls inside the indexed part, and each round reindexes,
            // so the next kind again hits an indexed message.
            const int at = random.bounded(800);
            if (kind == 0) {
                buffer.replace(at, QStringLiteral("edited Ab"));
                messages[at] = QStringLiteral("edited Ab");
            } else if (kind == 1) {
                buffer.remove(at);
                messages.removeAt(at);
            } else {
                buffer.insert(at, QStringLiteral("inserted"));
                messages.insert(at, QStringLiteral("inserted"));
            }
            QCOMPARE(buffer.indexedCount(), 0);
            // "edited ab" matches the replaced message only through folding. It is checked first
            // by scan alone, with the index dropped, and then after a rebuild.
            compareAll(buffer, messages, keysFor(random, messages, Ascii, 300) << "edited ab");
            indexWholeBuffer(buffer);
            compareAll(buffer, messages, keysFor(random, messages, Ascii, 300) << "inserted");
        }
    }

    void indexFromAnOutdatedSnapshotIsRefused()
    {
        SearchBuffer buffer;
        buffer.assign({ "one", "two", "three" });
        const SearchBuffer::Snapshot snapshot = buffer.snapshot();
        // The index is built from the snapshot before message 1 changes, so install refuses it: it
        // returns true and nothing counts as indexed.
        std::unique_ptr<SearchIndex> index = SearchIndex::build(snapshot.bytes, snapshot.length);
        buffer.replace(1, QStringLiteral("deux"));
        QVERIFY(buffer.install(std::move(index), snapshot.count, snapshot.generation));
        QCOMPARE(buffer.indexedCount(), 0);
        // Without an index, find still answers by scanning: "deu" is in "deux" at 1, and "two" is
        // gone.
        QCOMPARE(buffer.find(QStringLiteral("deu")), 1);
        QCOMPARE(buffer.find(QStringLiteral("two")), -1);

        // Appends after the snapshot do not outdate it.
        const SearchBuffer::Snapshot second = buffer.snapshot();
        index = SearchIndex::build(second.bytes, second.length);
        buffer.append(QStringLiteral("four two"));
        // The snapshot still covers the first three messages, so this install succeeds. "four two"
        // is found at 3 through the unindexed tail, and "e" is found at 0 in "one".
        QVERIFY(!buffer.install(std::move(index), second.count, second.generation));
        QCOMPARE(buffer.indexedCount(), 3);
        QCOMPARE(buffer.find(QStringLiteral("two")), 3);
        QCOMPARE(buffer.find(QStringLiteral("e")), 0);
    }

    // The table's own road: the index is built on the worker after a load and after edits,
    // appended entries are found at once, edits inside stop the index until it is rebuilt.
    void tableEditsKeepAnswersExact()
    {
        QRandomGenerator random(21);
        const QStringList start = randomMessages(random, 2000, Ascii, 12, 30);
        for (int i = 0; i < start.size(); ++i) {
            modDatabase::AppendEntry();
            // Response1 is the entry's own position, so each answer tells which entry was found.
            modDatabase::setEntry(i, { start.at(i), QString::number(i), QString(), QString() });
        }
        QVERIFY(modDatabase::SaveTrainingTable());
        modDatabase::clearTrainingTable();
        modDatabase::LoadTrainingTable();
        // This check has to hold whether the index is ready yet or not.
        compareTable(random, Ascii); // whether or not the index is ready yet
        modDatabase::waitForIndex();
        QCOMPARE(modDatabase::indexedEntryCount(), 2000);
        QVERIFY(modDatabase::indexMemoryBytes() > 0);
        compareTable(random, Ascii);

        for (int i = 0; i < 20; ++i) {
            modDatabase::AppendEntry();
            // The Ascii alphabet has no "d" or "e", so no random message can hold "added". "ADDED
            // 7" folds to "added 7" and can only reach entry 2007, "added 7 aB", whose answer is
            // "a7".
            modDatabase::setEntry(modDatabase::CurrentIndex(),
                { QStringLiteral("added %1 aB").arg(i), QStringLiteral("a%1").arg(i), QString(),
                    QString() });
        }
        QCOMPARE(modDatabase::indexedEntryCount(), 2000);
        QCOMPARE(modDatabase::FindResponse(QStringLiteral("ADDED 7"), QStringLiteral("Response1")),
            "a7");
        compareTable(random, Ascii);

        // The delete drops the index and asks for a new one, which may be ready at once.
        QVERIFY(modDatabase::DeleteEntry(5));
        // The delete leaves 2019 entries, and the count is either 0 while no index is ready or
        // 2019 once the new index is in.
        QVERIFY(modDatabase::indexedEntryCount() == 0 || modDatabase::indexedEntryCount() == 2019);
        compareTable(random, Ascii);
        modDatabase::waitForIndex();
        QCOMPARE(modDatabase::indexedEntryCount(), 2019);

        // Entry 100 lies inside the index. Only this message has a "z", so "ZZZ" must reach it at
        // once, before any rebuild.
        modDatabase::setEntry(
            100, { QStringLiteral("zzz edited"), QStringLiteral("e"), QString(), QString() });
        QCOMPARE(
            modDatabase::FindResponse(QStringLiteral("ZZZ"), QStringLiteral("Response1")), "e");
        compareTable(random, Ascii);
        modDatabase::waitForIndex();
        QCOMPARE(
            modDatabase::FindResponse(QStringLiteral("zzz e"), QStringLiteral("Response1")), "e");
        compareTable(random, Ascii);

        // An edit that leaves the message as it was keeps the index.
        TrainingEntry same = modDatabase::TrainingTable().at(10);
        same.Response1 = QStringLiteral("new answer");
        modDatabase::setEntry(10, same);
        QCOMPARE(modDatabase::indexedEntryCount(), 2019);

        modDatabase::clearTrainingTable();
        // Clearing drops the index, and any key then finds no entry and an empty answer.
        QCOMPARE(modDatabase::indexedEntryCount(), 0);
        QCOMPARE(
            modDatabase::FindResponse(QStringLiteral("a"), QStringLiteral("Response1")), QString());
    }
};

QTEST_GUILESS_MAIN(tst_searchindex)
#include "tst_searchindex.moc"
