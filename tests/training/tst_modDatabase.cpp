/*
 * Tests the training store in modDatabase: a table of entries (a message and three responses)
 * loaded from Data.xml and kept in case-insensitive order, looked up by FindResponse, edited in
 * place, saved with Data.bak as backup, plus the UnAns.dat log of unanswered messages. The helpers
 * in the anonymous namespace write data files from entries, flatten tables into comparable rows,
 * and rebuild the expected load order with a slow bisection insert. Each test gets a fresh
 * TrainingData from init(), whose path is the folder modDatabase reads and writes. Tests that
 * change the locale rely on init() and cleanup() to restore it.
 */
#include "tests/support/trainingdata.h"
#include "training/modDatabase.h"

#include "core/ansi.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using modDatabase::TrainingEntry;

namespace {

// Takes the text by value, so the replacements change only the copy. '&' must be replaced first:
// done after '<', the "&lt;" just written would become "&amp;lt;". For example "a<b&" becomes
// "a&lt;b&amp;". Quotes are left as they are.
QString escaped(QString text)
{
    return text.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
}

QByteArray entryLine(const TrainingEntry &e)
{
    // Builds one entry in the layout the saver writes, fields in fixed order and ending in CRLF,
    // so loads can be fed files shaped like saved ones. The text is converted with Ansi::toBytes
    // rather than UTF-8.
    return Ansi::toBytes("<Entry><Message>" + escaped(e.Message) + "</Message><Response1>"
        + escaped(e.Response1) + "</Response1><Response2>" + escaped(e.Response2)
        + "</Response2><Response3>" + escaped(e.Response3) + "</Response3></Entry>\r\n");
}

QByteArray dataFile(const QVector<TrainingEntry> &entries)
{
    // With no entries this gives "<XML>\r\n</XML>\r\n", the same bytes a save of an empty table
    // writes.
    QByteArray bytes = "<XML>\r\n";
    for (const TrainingEntry &e : entries)
        bytes += entryLine(e);
    return bytes + "</XML>\r\n";
}

// Joins the four fields with '|' so that a failed comparison shows whole entries. An empty entry
// becomes "|||".
QStringList rows(const QVector<TrainingEntry> &entries)
{
    QStringList out;
    for (const TrainingEntry &e : entries)
        out << e.Message + '|' + e.Response1 + '|' + e.Response2 + '|' + e.Response3;
    return out;
}

QStringList rows(const TrainingEntries &table)
{
    // Copies the table into a QVector through its begin and end so the overload above does the
    // joining.
    return rows(QVector<TrainingEntry>(table.begin(), table.end()));
}

QStringList messages()
{
    QStringList out;
    // Messages in table order, which for a loaded table is the sorted order.
    for (const TrainingEntry &e : modDatabase::TrainingTable())
        out << e.Message;
    return out;
}

// The load as first written: each entry is put in place by a bisection over the entries
// before it, the later ones moved up by one. Kept slow and literal to check the fast load.
struct OneByOneTable
{
    // Laid out exactly as the table would hold them after the same inserts.
    QVector<TrainingEntry> entries;
    // Index where the most recent insert placed its entry; compared with
    // modDatabase::CurrentIndex().
    int currentIndex = 0;

    // The bisection compares only with the entries already present and never checks that they are
    // sorted, so it also models loading into an unsorted table. Trace inserting "b" into A, c:
    // count 3, lo 0, hi 1; mid 0, "b" > "A", lo becomes 1; mid 1, "b" < "c" with half 0, so "b"
    // goes to index 1.
    void insert(const TrainingEntry &entry, const QCollator &collator)
    {
        // A blank slot is added first so the shift below has room for the last entry.
        entries.append(TrainingEntry());
        const int count = int(entries.size());
        if (count == 1) {
            currentIndex = 0;
        } else {
            int lo = 0;
            // The search covers only the old entries, indexes 0 to count-2; the new blank slot is
            // not compared.
            int hi = count - 2;
            for (;;) {
                const int half = (hi - lo) / 2;
                const int mid = lo + half;
                const int r = collator.compare(entry.Message, entries[mid].Message);
                if (r < 0) {
                    // half is 0 only when mid equals lo, so the entry goes before entries[lo];
                    // every entry below lo was already found smaller.
                    if (half == 0) {
                        currentIndex = mid;
                        break;
                    }
                    // hi takes mid rather than mid - 1 because entries[mid] may be where the entry
                    // goes.
                    hi = mid;
                } else if (r > 0) {
                    lo = mid + 1;
                    if (lo > hi) {
                        currentIndex = lo;
                        break;
                    }
                } else {
                    // On a tie the entry goes before whichever equal entry the bisection lands on,
                    // not the first of its equals, so the order of case-variant twins depends on
                    // the search path. The load must reproduce this exactly.
                    currentIndex = mid;
                    break;
                }
            }
        }
        // Shifting from the top down moves each entry before it can be overwritten. When
        // currentIndex is count-1 the loop does nothing.
        for (int k = count - 2; k >= currentIndex; --k)
            entries[k + 1] = entries[k];
        entries[currentIndex] = entry;
    }
};

// Messages drawn from a few words in random case, so most have equal and case-variant twins.
QVector<TrainingEntry> randomEntries(int count, const QStringList &words, quint32 seed)
{
    // A fixed seed makes every run of a test row see the same entries.
    QRandomGenerator random(seed);
    QVector<TrainingEntry> entries;
    for (int i = 0; i < count; ++i) {
        // The empty word gives empty messages, which sort first.
        QString message = words.at(random.bounded(int(words.size())));
        for (QChar &c : message) {
            if (random.bounded(2))
                c = c.toUpper();
        }
        // Response1 holds the arrival number, so the rows show which arrival landed where;
        // Response2 is "two" in about one case in three.
        entries.append(
            { message, QString::number(i), random.bounded(3) ? QString() : "two", QString() });
    }
    return entries;
}

} // namespace

class tst_modDatabase : public QObject
{
    Q_OBJECT
private:
    // Rebuilt in init() for every test; its path is checked against modDatabase::dataFolder().
    std::unique_ptr<TrainingData> m_data;

    // Adds entries as an editor does, appending a blank entry and then filling in the current one,
    // so nothing is sorted and the table keeps the given order.
    void fillTable(const QVector<TrainingEntry> &entries)
    {
        for (const TrainingEntry &e : entries) {
            modDatabase::AppendEntry();
            modDatabase::setEntry(modDatabase::CurrentIndex(), e);
        }
    }

private Q_SLOTS:
    // With test mode on, QStandardPaths locations point at test folders, so the per-user data
    // folder used below is not the user's real one.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_data = std::make_unique<TrainingData>();
        QVERIFY(m_data->isValid());
        // Several tests change the default locale, which QCollator follows; it is restored before
        // each test and again after it.
        QLocale::setDefault(QLocale::system());
    }

    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void dataFolder()
    {
        QCOMPARE(modDatabase::dataFolder(), m_data->path());
        QCOMPARE(modDatabase::defaultDataFolder(m_data->path()), m_data->path());

        // A folder that cannot hold files gives way to the per-user data folder.
        QVERIFY(m_data->write("file", "x"));
        const QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // "file" is a regular file, so "file/bin" cannot be created below it.
        QCOMPARE(modDatabase::defaultDataFolder(m_data->filePath("file/bin")), perUser);
        // The fallback folder must also have been created.
        QVERIFY(QFileInfo(perUser).isDir());
    }

    void noDataFile()
    {
        // No Data.xml exists yet, so the load leaves the table empty and lookups return a null
        // QString, even for an empty search.
        modDatabase::LoadTrainingTable();
        QCOMPARE(modDatabase::EntryCount(), 0);
        QCOMPARE(modDatabase::FindResponse("", "Response1"), QString());
        QCOMPARE(modDatabase::FindResponse("hi", "Response1"), QString());
    }

    void loadSortsWithoutRegardToCase_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << "C";
        QTest::newRow("en_US") << "en_US";
        QTest::newRow("de_DE") << "de_DE";
    }
    void loadSortsWithoutRegardToCase()
    {
        QFETCH(QString, locale);
        QLocale::setDefault(QLocale(locale));
        QVERIFY(m_data->write("Data.xml",
            dataFile({ { "b", "1", "", "" }, { "A", "2", "", "" }, { "c", "3", "", "" } })));
        modDatabase::LoadTrainingTable();
        // "A" ahead of "b" ignores case in every locale listed.
        QCOMPARE(messages(), QStringList({ "A", "b", "c" }));
        QCOMPARE(modDatabase::EntryCount(), 3);
        // b goes to 0, A is put before it at 0, then c goes after both at 2.
        QCOMPARE(modDatabase::CurrentIndex(), 2); // where c, the last one read, went
    }

    void loadReadsWhatTheWriterDoesNotWrite()
    {
        // Text before the root is skipped, tag names match in any case, fields may come in any
        // order, line breaks inside a field are dropped ("m\r\n1" reads as "m1"), an empty Entry
        // becomes an entry with empty fields, and bytes are decoded as Windows-1252 (0xE9 as é,
        // 0x80 as €).
        QVERIFY(m_data->write("Data.xml",
            "junk <xml>\r\n<ENTRY> <response1>r1</RESPONSE1>\r\n<message>m\r\n1</message>"
            "</entry>\n<Entry></Entry><Entry><Message>caf\xE9 \x80</Message></Entry></xml>"));
        modDatabase::LoadTrainingTable();
        QCOMPARE(rows(modDatabase::TrainingTable()),
            QStringList({ "|||", "caf\u00e9 \u20ac|||", "m1|r1||" }));
    }

    void loadKeepsEntriesBeforeABrokenOne()
    {
        // The second Entry is never closed before </XML>, so only the first is kept.
        QVERIFY(m_data->write("Data.xml",
            "<XML>\r\n<Entry><Message>b</Message></Entry>\r\n<Entry><Message>a</Message>\r\n"
            "</XML>\r\n"));
        modDatabase::LoadTrainingTable();
        QCOMPARE(messages(), QStringList({ "b" }));
    }

    void loadOrderIsThatOfOneByOneInsertion_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("words");
        // The empty word gives empty messages, and so do words whose letters all stay lower case,
        // so ties are common.
        const QStringList few { "hi", "how are you", "asl", "" };
        // Letters such as ä, ß and æ, near spellings like "ae" and "strasse", and the letter i
        // under tr_TR, where casing of i differs, are where locales collate differently.
        const QStringList many { "hi", "hello", "hi there", "a", "b", "ab", "a b", "\u00e4", "ae",
            "stra\u00dfe", "strasse", "i", "\u00e6", "z", "ok", "", "_x", "x" };
        // Every message is the same word in some mix of cases, so nearly every comparison is a
        // tie.
        const QStringList one { "same" };
        for (const char *locale : { "C", "en_US", "de_DE", "tr_TR" }) {
            // Counts 1 to 3 check the smallest tables, where the bisection ends after zero or one
            // step.
            for (int count : { 1, 2, 3, 7, 64, 300, 2000 }) {
                QTest::addRow("%s, %d of few words", locale, count) << locale << count << few;
                QTest::addRow("%s, %d of many words", locale, count) << locale << count << many;
            }
            QTest::addRow("%s, 700 of one word", locale) << locale << 700 << one;
        }
        // A file large enough to be decoded in several batches.
        QTest::addRow("C, 12000 of few words") << "C" << 12000 << few;
    }
    void loadOrderIsThatOfOneByOneInsertion()
    {
        QFETCH(QString, locale);
        QFETCH(int, count);
        QFETCH(QStringList, words);
        QLocale::setDefault(QLocale(locale));
        // Built after the default locale is set, so it collates like the locale under test.
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);

        for (quint32 seed = 1; seed <= 3; ++seed) {
            // The seed changes with both the row and the round, so rows of equal count draw
            // different entries.
            const QVector<TrainingEntry> arrived = randomEntries(count, words, seed * 7919 + count);
            OneByOneTable expected;
            for (const TrainingEntry &e : arrived)
                expected.insert(e, collator);

            // Loading does not empty the table, so each round clears it first.
            modDatabase::clearTrainingTable();
            QVERIFY(m_data->write("Data.xml", dataFile(arrived)));
            modDatabase::LoadTrainingTable();
            QCOMPARE(rows(modDatabase::TrainingTable()), rows(expected.entries));
            QCOMPARE(modDatabase::CurrentIndex(), expected.currentIndex);

            if (count <= 300) {
                modDatabase::clearTrainingTable();
                for (const TrainingEntry &e : arrived)
                    modDatabase::InsertSorted("xml\\entry", QString::fromLatin1(entryLine(e)));
                QCOMPARE(rows(modDatabase::TrainingTable()), rows(expected.entries));
                QCOMPARE(modDatabase::CurrentIndex(), expected.currentIndex);
            }
        }
    }

    // The table is not emptied first, and what it holds need not be in order.
    void loadIntoATableThatHoldsEntries()
    {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        OneByOneTable expected;
        // zzz before b is out of order on purpose; the reference bisection works over it as it
        // stands.
        expected.entries = { { "zzz", "", "", "" }, { "b", "", "", "" } };
        fillTable(expected.entries);
        const QVector<TrainingEntry> arrived = randomEntries(50, { "a", "b", "c", "zz" }, 5);
        for (const TrainingEntry &e : arrived)
            expected.insert(e, collator);
        QVERIFY(m_data->write("Data.xml", dataFile(arrived)));
        modDatabase::LoadTrainingTable();
        QCOMPARE(rows(modDatabase::TrainingTable()), rows(expected.entries));
        QCOMPARE(modDatabase::CurrentIndex(), expected.currentIndex);
    }

    void insertSortedTakesOnlyEntries_data()
    {
        QTest::addColumn<QString>("xmlPath");
        QTest::addColumn<int>("count");
        // The path is matched without regard to case, and only an entry path adds anything. The
        // text given is a bare field list with no Entry tags.
        QTest::newRow("entry") << "xml\\entry" << 1;
        QTest::newRow("entry in capitals") << "XML\\ENTRY" << 1;
        QTest::newRow("another path") << "xml\\item" << 0;
    }
    void insertSortedTakesOnlyEntries()
    {
        QFETCH(QString, xmlPath);
        QFETCH(int, count);
        modDatabase::InsertSorted(xmlPath, "<Message>m</Message>");
        QCOMPARE(modDatabase::EntryCount(), count);
    }

    void tagsAndEntitiesInTextsSurviveASaveAndALoad()
    {
        // Texts that look like markup or entities; the saved file must escape them so that they
        // neither close fields nor end the file.
        const TrainingEntry tricky { "a </Message> & <b>", "</Entry><Entry><Message>x",
            "&amp; &lt; \"q\" 'a'", "</XML> > <" };
        fillTable({ tricky });
        QVERIFY(modDatabase::SaveTrainingTable());
        QVERIFY(m_data->read("Data.xml")
                    .contains("<Message>a &lt;/Message&gt; &amp; &lt;b&gt;</Message>"));
        modDatabase::clearTrainingTable();
        modDatabase::LoadTrainingTable();
        // "&amp;" in Response2 comes back as written, so the load decodes exactly one level of
        // entities.
        QCOMPARE(rows(modDatabase::TrainingTable()), rows({ tricky }));
    }

    void entitiesInOlderFilesAreDecoded()
    {
        // Older files may use &quot; and &apos;. &amp;amp; decodes once to "&amp;", while &nbsp;,
        // a bare & and &lt without a semicolon stay as they are.
        QVERIFY(m_data->write("Data.xml",
            "<XML>\r\n<Entry><Message>&quot;hi&quot; &apos;x&apos; &amp;amp; "
            "&nbsp; & &lt</Message></Entry>\r\n</XML>\r\n"));
        modDatabase::LoadTrainingTable();
        QCOMPARE(messages(), QStringList({ "\"hi\" 'x' &amp; &nbsp; & &lt" }));
    }

    void findResponse_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("response");
        // Matches within a message ("show me") and takes the first match in table order, ahead of
        // "How are you".
        QTest::newRow("inside another word") << "how"
                                             << "Response1"
                                             << "show";
        // Index 2 and index 3 both match without regard to case; the lower index wins.
        QTest::newRow("without regard to case, nearest index 0 wins") << "HOW ARE"
                                                                      << "Response1"
                                                                      << "How";
        // The first match's empty Response2 is returned; the search does not go on to index 3,
        // whose Response2 is "later".
        QTest::newRow("empty field of the first match") << "are you"
                                                        << "Response2"
                                                        << "";
        QTest::newRow("third response") << "are you"
                                        << "Response3"
                                        << "How3";
        // Field names must match exactly: "response1" gives nothing.
        QTest::newRow("field name in another case") << "are you"
                                                    << "response1"
                                                    << "";
        QTest::newRow("not a response field") << "are you"
                                              << "Message"
                                              << "";
        // An empty search skips the entry whose message is empty and returns the next one's
        // response.
        QTest::newRow("empty text: first non-empty message") << ""
                                                             << "Response1"
                                                             << "show";
        QTest::newRow("no match") << "goodbye"
                                  << "Response1"
                                  << "";
        // Case folding reaches beyond ASCII letters: "ÄRGER" finds "ärger".
        QTest::newRow("beyond Latin letters") << "\u00c4RGER"
                                              << "Response1"
                                              << "aerger";
        QTest::newRow("whole message") << "hello"
                                       << "Response2"
                                       << "hello2";
        // Each message is searched on its own, so text spanning the end of one message and the
        // start of the next never matches.
        QTest::newRow("not across two messages") << "youhello"
                                                 << "Response1"
                                                 << "";
        QTest::newRow("with a noncharacter") << "b\uffffc"
                                             << "Response1"
                                             << "odd";
        // A lone surrogate and a noncharacter are compared as they stand; "Z" still matches "z"
        // after the surrogate.
        QTest::newRow("with a lone surrogate") << QChar(0xD800) + QString("Z") << "Response1"
                                               << "lone";
    }
    void findResponse()
    {
        QFETCH(QString, search);
        QFETCH(QString, field);
        QFETCH(QString, response);
        // Index 0 has an empty message, and indexes 2 and 3 differ only in case.
        fillTable({ { "", "empty", "", "" }, { "show me", "show", "", "" },
            { "How are you", "How", "", "How3" }, { "how are you", "how", "later", "" },
            { "hello", "", "hello2", "" }, { "\u00e4rger", "aerger", "", "" },
            { "a b\uffffc", "odd", "", "" }, { QChar(0xD800) + QString("z"), "lone", "", "" } });
        QCOMPARE(modDatabase::FindResponse(search, field), response);
    }

    void lookupsSeeEditsAtOnce()
    {
        fillTable({ { "one", "1", "", "" }, { "two", "2", "", "" }, { "three", "3", "", "" } });
        // Lookups follow the edit at once: the old message stops matching and the new one matches.
        QVERIFY(modDatabase::setEntry(1, { "deux", "2b", "", "" }));
        QCOMPARE(modDatabase::FindResponse("two", "Response1"), QString());
        QCOMPARE(modDatabase::FindResponse("DEUX", "Response1"), "2b");
        QCOMPARE(modDatabase::FindResponse("three", "Response1"), "3");

        QVERIFY(modDatabase::DeleteEntry(0));
        QCOMPARE(modDatabase::FindResponse("one", "Response1"), QString());
        QCOMPARE(modDatabase::FindResponse("three", "Response1"), "3");

        // The new blank entry matches no message until it is filled in.
        modDatabase::AppendEntry();
        QCOMPARE(modDatabase::FindResponse("four", "Response1"), QString());
        modDatabase::setEntry(modDatabase::CurrentIndex(), { "four", "4", "", "" });
        QCOMPARE(modDatabase::FindResponse("four", "Response1"), "4");

        // With the table deux, three, four, the bisection puts "a four" before deux at index 0,
        // and it then wins the lookup for "four" as the lower index.
        modDatabase::InsertSorted(
            "xml\\entry", "<Message>a four</Message><Response1>a4</Response1>");
        QCOMPARE(modDatabase::CurrentIndex(), 0);
        QCOMPARE(modDatabase::FindResponse("four", "Response1"), "a4");

        // An index equal to the entry count is out of range, so setEntry returns false.
        QVERIFY(!modDatabase::setEntry(modDatabase::EntryCount(), { "x", "", "", "" }));
    }

    void lookupsServeMoreThan32768Entries()
    {
        QVector<TrainingEntry> entries;
        // 40001 entries are more than a signed 16-bit index can count. Zero padding keeps the
        // sorted order equal to the numeric one, and the needle sorts last.
        for (int i = 0; i < 40000; ++i)
            entries.append({ QStringLiteral("m%1").arg(i, 5, 10, QLatin1Char('0')), "", "", "" });
        entries.append({ "zz needle", "found", "", "" });
        QVERIFY(m_data->write("Data.xml", dataFile(entries)));
        modDatabase::LoadTrainingTable();
        QCOMPARE(modDatabase::EntryCount(), 40001);
        QCOMPARE(modDatabase::FindResponse("NEEDLE", "Response1"), "found");
    }

    void appendEntry()
    {
        QVERIFY(m_data->write("Data.xml", dataFile({ { "b", "", "", "" }, { "d", "", "", "" } })));
        modDatabase::LoadTrainingTable();
        // A blank entry goes at the end and becomes current; the table is not re-sorted, as the
        // order b, d, a below shows.
        modDatabase::AppendEntry();
        QCOMPARE(modDatabase::EntryCount(), 3);
        QCOMPARE(modDatabase::CurrentIndex(), 2);
        QCOMPARE(rows({ modDatabase::TrainingTable().at(2) }), QStringList({ "|||" }));
        modDatabase::setEntry(2, { "a", "", "", "" });
        QCOMPARE(messages(), QStringList({ "b", "d", "a" }));

        // Written last, sorted in at the next start-up.
        QVERIFY(modDatabase::SaveTrainingTable());
        // The save writes the table in its own order, so the unsorted entry comes last.
        QVERIFY(m_data->read("Data.xml")
                    .endsWith(
                        "<Entry><Message>a</Message><Response1></Response1><Response2></Response2>"
                        "<Response3></Response3></Entry>\r\n</XML>\r\n"));
        modDatabase::clearTrainingTable();
        modDatabase::LoadTrainingTable();
        QCOMPARE(messages(), QStringList({ "a", "b", "d" }));
    }

    void deleteEntry_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("current");
        // Columns: entries filled in, index to delete, expected result, messages left and the
        // current index afterwards. The current index keeps its number when valid, moves to the
        // new last entry when the last is deleted, and is -1 for an empty table. A failed delete
        // leaves it where the last fill put it.
        QTest::newRow("middle") << 3 << 1 << true << QStringList { "0", "2" } << 1;
        QTest::newRow("first") << 3 << 0 << true << QStringList { "1", "2" } << 0;
        QTest::newRow("last: current on the new last")
            << 3 << 2 << true << QStringList { "0", "1" } << 1;
        QTest::newRow("only") << 1 << 0 << true << QStringList {} << -1;
        QTest::newRow("beyond the end") << 2 << 2 << false << QStringList { "0", "1" } << 1;
        QTest::newRow("negative") << 2 << -1 << false << QStringList { "0", "1" } << 1;
    }
    void deleteEntry()
    {
        QFETCH(int, count);
        QFETCH(int, index);
        QFETCH(bool, deleted);
        QFETCH(QStringList, left);
        QFETCH(int, current);
        // Each call adds one entry, leaving the last one current.
        for (int i = 0; i < count; ++i)
            fillTable({ { QString::number(i), "", "", "" } });
        QCOMPARE(modDatabase::DeleteEntry(index), deleted);
        QCOMPARE(messages(), left);
        QCOMPARE(modDatabase::EntryCount(), int(left.size()));
        QCOMPARE(modDatabase::CurrentIndex(), current);
    }

    void saveWritesTheFileLayout()
    {
        fillTable({ { "caf\u00e9 \u20ac", "r1", "", "r3" }, { "", "", "", "" } });
        QVERIFY(modDatabase::SaveTrainingTable());
        // The empty entry sorts first but is written second: the save keeps table order, writes
        // every field even when empty, and ends each line with CRLF.
        QCOMPARE(m_data->read("Data.xml"),
            QByteArray("<XML>\r\n"
                       "<Entry><Message>caf\xE9 \x80</Message><Response1>r1</Response1>"
                       "<Response2></Response2><Response3>r3</Response3></Entry>\r\n"
                       "<Entry><Message></Message><Response1></Response1>"
                       "<Response2></Response2><Response3></Response3></Entry>\r\n"
                       "</XML>\r\n"));
        // "(absent)" is what TrainingData gives for a missing file: with no Data.xml before, no
        // backup is made.
        QCOMPARE(m_data->read("Data.bak"), QByteArray("(absent)"));
    }

    void saveKeepsThePreviousFileAsBackup()
    {
        const QByteArray previous("any\r\nbytes \x80\xFF\n without form");
        QVERIFY(m_data->write("Data.xml", previous));
        QVERIFY(m_data->write("Data.bak", "older backup"));
        fillTable({ { "m", "r", "", "" } });
        QVERIFY(modDatabase::SaveTrainingTable());
        // The old Data.xml is kept byte for byte, whatever its form, and replaces the older
        // backup.
        QCOMPARE(m_data->read("Data.bak"), previous);
        QVERIFY(m_data->read("Data.xml").contains("<Message>m</Message>"));
    }

    void largeTableSavesAndLoadsWhole()
    {
        // Many pieces of the written file, texts beyond Windows-1252 among them.
        QVector<TrainingEntry> entries;
        for (int i = 0; i < 30000; ++i) {
            // Every message needs escaping, and every seventh Response1 holds a CJK character.
            entries.append({ QStringLiteral("message %1 & <more>").arg(i, 5, 10, QLatin1Char('0')),
                i % 7 ? QStringLiteral("r%1").arg(i) : QStringLiteral("\u4e2d %1").arg(i), "",
                "" });
        }
        fillTable(entries);
        const QStringList before = rows(modDatabase::TrainingTable());
        QVERIFY(m_data->write("Data.xml", "previous"));
        QVERIFY(modDatabase::SaveTrainingTable());
        // Even a save written in many pieces keeps the previous file as backup.
        QCOMPARE(m_data->read("Data.bak"), QByteArray("previous"));
        modDatabase::clearTrainingTable();
        modDatabase::LoadTrainingTable();
        QStringList expected = before;
        // Characters that Windows-1252 lacks are written as '?'.
        expected.replaceInStrings(QStringLiteral("\u4e2d"), QStringLiteral("?"));
        QCOMPARE(rows(modDatabase::TrainingTable()), expected);
    }

    void saveWithoutPreviousFileLeavesTheBackup()
    {
        QVERIFY(m_data->write("Data.bak", "older backup"));
        QVERIFY(modDatabase::SaveTrainingTable());
        QCOMPARE(m_data->read("Data.bak"), QByteArray("older backup"));
        // With no Data.xml to keep, the old backup stays and the empty table is still written as a
        // root alone.
        QCOMPARE(m_data->read("Data.xml"), QByteArray("<XML>\r\n</XML>\r\n"));
    }

    void failedSaveChangesNothing_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<int>("entryCount");
        QTest::addColumn<int>("sizeLimit");
        // Columns: what makes the save fail, how many entries to fill in, and the file size limit
        // in bytes (0 when no limit is set).
        QTest::newRow("disk full while writing") << "size limit" << 100 << 1024;
        // The file is written a piece at a time: the limit is met after several pieces.
        QTest::newRow("disk full after several pieces") << "size limit" << 20000 << 1500000;
        QTest::newRow("backup cannot be replaced") << "folder named Data.bak" << 100 << 0;
    }
    void failedSaveChangesNothing()
    {
        QFETCH(QString, obstacle);
        QFETCH(int, entryCount);
        QFETCH(int, sizeLimit);
        QVERIFY(m_data->write("Data.xml", "previous"));
        QVERIFY(m_data->write("Data.bak", "older backup"));
        QVector<TrainingEntry> entries;
        for (int i = 0; i < entryCount; ++i)
            entries.append({ "a long enough message", "and its response", "", "" });
        fillTable(entries);

        bool saved = true;
        if (obstacle == "size limit") {
            // Files of the process may not grow past the limit: holds for root too, unlike modes.
            FileSizeLimit limit;
            QVERIFY(limit.set(sizeLimit));
            // The limit applies only inside this block.
            saved = modDatabase::SaveTrainingTable();
        } else {
            // A folder in place of the backup makes keeping the old Data.xml fail.
            QVERIFY(QFile::remove(m_data->filePath("Data.bak")));
            QVERIFY(QDir(m_data->path()).mkdir("Data.bak"));
            saved = modDatabase::SaveTrainingTable();
        }
        QVERIFY(!saved);
        // The system's own reason, also for a write cut short.
        QVERIFY(!modDatabase::lastSaveError().isEmpty());
        // QFile().errorString() is the text of a file with no error yet, so a reason equal to it
        // carries nothing from the system.
        QVERIFY2(modDatabase::lastSaveError() != QFile().errorString(),
            qPrintable(modDatabase::lastSaveError()));
        QCOMPARE(m_data->read("Data.xml"), QByteArray("previous"));
        if (obstacle == "size limit")
            QCOMPARE(m_data->read("Data.bak"), QByteArray("older backup"));
        else
            QVERIFY(QFileInfo(m_data->filePath("Data.bak")).isDir());
        // Hidden entries are listed too, so no partly written or temporary file may be left
        // behind.
        QCOMPARE(
            QDir(m_data->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList({ "Data.bak", "Data.xml" }));
    }

    void saveIntoAFolderThatCannotExist()
    {
        QVERIFY(m_data->write("file", "x"));
        // The folder cannot be created, since its parent is a regular file.
        modDatabase::setDataFolder(m_data->filePath("file/sub"));
        fillTable({ { "m", "r", "", "" } });
        QVERIFY(!modDatabase::SaveTrainingTable());
        QVERIFY(!modDatabase::lastSaveError().isEmpty());
        // The failed save leaves the blocking file as it was.
        QCOMPARE(m_data->read("file"), QByteArray("x"));

        // A later success clears the reason.
        modDatabase::setDataFolder(m_data->path());
        QVERIFY(modDatabase::SaveTrainingTable());
        // The reason is an empty string once a save works.
        QCOMPARE(modDatabase::lastSaveError(), QString());
    }

    void unansweredMessagesAppendAndRead()
    {
        // No UnAns.dat yet, so the list is empty.
        QCOMPARE(modDatabase::ReadUnanswered(), QStringList());
        modDatabase::AppendUnanswered("hi");
        modDatabase::AppendUnanswered("");
        modDatabase::AppendUnanswered("caf\u00e9");
        modDatabase::AppendUnanswered("hi");
        // Each message becomes one CRLF-ended line in Windows-1252; empty messages and repeats are
        // kept.
        QCOMPARE(m_data->read("UnAns.dat"), QByteArray("hi\r\n\r\ncaf\xE9\r\nhi\r\n"));
        QCOMPARE(modDatabase::ReadUnanswered(), QStringList({ "hi", "", "caf\u00e9", "hi" }));
    }

    void readUnansweredLineEnds_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("lines");
        // An empty file gives no lines, while a lone CRLF gives one empty line. A line feed alone
        // also ends a line, but a lone carriage return stays in the text.
        QTest::newRow("empty file") << QByteArray() << QStringList {};
        QTest::newRow("one empty line") << QByteArray("\r\n") << QStringList { "" };
        QTest::newRow("last line without its end")
            << QByteArray("a\r\nb") << QStringList { "a", "b" };
        QTest::newRow("line feeds alone") << QByteArray("a\nb\n") << QStringList { "a", "b" };
        QTest::newRow("carriage return alone stays")
            << QByteArray("a\rb\r\n") << QStringList { "a\rb" };
    }
    void readUnansweredLineEnds()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, lines);
        QVERIFY(m_data->write("UnAns.dat", file));
        QCOMPARE(modDatabase::ReadUnanswered(), lines);
    }

    void appendUnansweredFailsQuietly()
    {
        QVERIFY(m_data->write("file", "x"));
        modDatabase::setDataFolder(m_data->filePath("file/sub"));
        // The append cannot create the file and reports nothing; nothing is readable afterwards.
        modDatabase::AppendUnanswered("lost");
        QCOMPARE(modDatabase::ReadUnanswered(), QStringList());
    }

    void deleteUnanswered()
    {
        // Deleting when there is no file still succeeds.
        QVERIFY(modDatabase::DeleteUnanswered());
        modDatabase::AppendUnanswered("a");
        QVERIFY(modDatabase::DeleteUnanswered());
        QVERIFY(!QFileInfo::exists(m_data->filePath("UnAns.dat")));
    }

    void deleteUnansweredLinesRead_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("left"); // "(absent)": the file is gone
        // The first count lines go. When none are left the file itself goes, and a last line
        // without its end is kept byte for byte.
        QTest::newRow("some") << QByteArray("a\r\nb\r\nc\r\n") << 2 << QByteArray("c\r\n");
        QTest::newRow("all") << QByteArray("a\r\nb\r\n") << 2 << QByteArray("(absent)");
        QTest::newRow("more than there are") << QByteArray("a\r\n") << 5 << QByteArray("(absent)");
        QTest::newRow("none") << QByteArray("a\r\n") << 0 << QByteArray("a\r\n");
        QTest::newRow("empty lines count")
            << QByteArray("\r\n\r\nx\r\n") << 2 << QByteArray("x\r\n");
        QTest::newRow("last line without its end kept")
            << QByteArray("a\r\nb") << 1 << QByteArray("b");
    }
    void deleteUnansweredLinesRead()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, count);
        QFETCH(QByteArray, left);
        QVERIFY(m_data->write("UnAns.dat", file));
        QVERIFY(modDatabase::DeleteUnanswered(count));
        QCOMPARE(m_data->read("UnAns.dat"), left);
    }

    void linesAppendedDuringTrainingSurvive()
    {
        modDatabase::AppendUnanswered("one");
        modDatabase::AppendUnanswered("two");
        const QStringList listed = modDatabase::ReadUnanswered();
        modDatabase::AppendUnanswered("three");
        // Deleting only as many lines as were read keeps the line appended after the read.
        QVERIFY(modDatabase::DeleteUnanswered(int(listed.size())));
        QCOMPARE(modDatabase::ReadUnanswered(), QStringList({ "three" }));
    }
};

// Runs the tests under QCoreApplication with no GUI; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_modDatabase)
#include "tst_modDatabase.moc"
