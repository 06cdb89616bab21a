/*
 * Tests how a pending table change would change the bot's answers. TrainingImpact::of takes an
 * entry table, a change (add, edit or delete) and a set of known messages, and lists each known
 * message whose answers would differ, with its answers before and after, without touching the
 * table. The answers come from the lookup chain, which matches the cleaned text as a whole, by its
 * first word, its first two words or its last two words, and falls back to a default. Further
 * tests check ask and describe, the fallback between response numbers, ChooseResponse, and how
 * KnownMessages is gathered from a data folder.
 */
#include "training/entrytable.h"
#include "training/knownmessages.h"
#include "training/lookupchain.h"
#include "training/trainingimpact.h"
#include "training/trainingstore.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using modDatabase::TrainingEntry;
using LookupChain::Step;

Q_DECLARE_METATYPE(TrainingChange)
Q_DECLARE_METATYPE(LookupChain::Step)

namespace {

// Rows "message|response1|response2|response3", in table order.
void fill(EntryTable &table, const QStringList &rows)
{
    // Clears first. value() yields an empty text for a field the row leaves out.
    table.clear();
    for (const QString &row : rows) {
        const QStringList f = row.split(QLatin1Char('|'));
        table.append();
        table.setEntry(table.count() - 1,
            { f.value(0), f.value(1), f.value(2), f.value(3) });
    }
}

QStringList rowsOf(const EntryTable &table)
{
    QStringList rows;
    for (const TrainingEntry &e : table.entries())
        rows << e.Message + '|' + e.Response1 + '|' + e.Response2 + '|' + e.Response3;
    return rows;
}

QString rowOf(const TrainingEntry &e)
{
    return e.Message + '|' + e.Response1 + '|' + e.Response2 + '|' + e.Response3;
}

// The table's rows once the change is made.
QStringList changedRows(QStringList rows, const TrainingChange &change)
{
    // Models the change on plain rows for comparison. An add at a negative index or beyond the end
    // appends. Edit and delete expect a valid index, and the random test only makes such changes.
    switch (change.kind) {
    case TrainingChange::Add:
        rows.insert(change.index < 0 || change.index > rows.size() ? rows.size() : change.index,
            rowOf(change.entry));
        break;
    case TrainingChange::Edit:
        rows[change.index] = rowOf(change.entry);
        break;
    case TrainingChange::Delete:
        rows.removeAt(change.index);
        break;
    }
    return rows;
}

KnownMessages knownOf(const QStringList &texts)
{
    KnownMessages known;
    // Every text is added as a private message.
    for (const QString &text : texts)
        known.add(text, KnownMessages::PrivateMessage);
    return known;
}

// "message: before -> after", Response1's answers.
QStringList linesOf(const QList<ImpactItem> &items)
{
    QStringList lines;
    for (const ImpactItem &item : items)
        lines << item.message + ": " + TrainingImpact::answerText(item.before.first()) + " -> "
                + TrainingImpact::answerText(item.after.first());
    return lines;
}

// The table of the two cases met in use: a new entry's message holds the first word of
// messages that an older entry answered through their last two words.
const QStringList InUse = {
    "hello|Hi there!||",
    "tell me your name|I am Natterly.||",
    "music suggestions please|Try some jazz.||",
};

} // namespace

class tst_TrainingImpact : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void impact_data();
    void impact();
    void impactEqualsTheChangeMade_data();
    void impactEqualsTheChangeMade();
    void ask_data();
    void ask();
    void wholeTextFallsBackToResponse1();
    void chooseResponseIsTheChain();
    void knownMessagesFromTheDataFolder();
};

void tst_TrainingImpact::impact_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<TrainingChange>("change");
    QTest::addColumn<QStringList>("known");
    QTest::addColumn<QStringList>("expected");

    // Nothing answers "zzz" until an entry for it is added.
    const QStringList known = { "what is your name", "any music suggestions", "hello", "zzz" };
    // "what is the weather" is appended at the end, yet it takes over "what is your name", which
    // "tell me your name" had answered through its last two words. So a first-word match wins over
    // a last-two-words match from an earlier entry.
    QTest::newRow("the weather takes the name's first word")
        << InUse
        << TrainingChange::added({ "what is the weather", "Sunny in here, as always :)", {}, {} })
        << known
        << QStringList { "what is your name: I am Natterly. -> Sunny in here, as always :)" };
    QTest::newRow("Mumbai takes the music's first word")
        << InUse
        << TrainingChange::added(
               { "anyone here from Mumbai", "Not me, but I hear Mumbai is lovely!", {}, {} })
        << known
        << QStringList {
               "any music suggestions: Try some jazz. -> Not me, but I hear Mumbai is lovely!"
           };
    QTest::newRow("an entry no known message reaches changes nothing")
        << InUse << TrainingChange::added({ "goodbye", "Bye!", {}, {} }) << known
        << QStringList();
    // Appended after "hello", so the whole-text match still finds the older "hello" first in table
    // order.
    QTest::newRow("an entry behind the one that answers changes nothing")
        << InUse << TrainingChange::added({ "hello again", "Again?", {}, {} }) << known
        << QStringList();
    QTest::newRow("an entry put before the one that answers takes over")
        << InUse << TrainingChange::added({ "hello again", "Again?", {}, {} }, 0) << known
        << QStringList { "hello: Hi there! -> Again?" };
    QTest::newRow("a deleted entry leaves the default")
        << InUse << TrainingChange::deleted(1) << known
        << QStringList { "what is your name: I am Natterly. -> (the default response)" };
    // "your name again" holds "your name" and is the next entry to answer once entry 1 is gone.
    QTest::newRow("a deleted entry leaves the next that holds the key")
        << (InUse + QStringList { "your name again|Natterly, still.||" })
        << TrainingChange::deleted(1) << known
        << QStringList { "what is your name: I am Natterly. -> Natterly, still." };
    QTest::newRow("a new response of the matched entry")
        << InUse << TrainingChange::edited(0, { "hello", "Hey!", {}, {} }) << known
        << QStringList { "hello: Hi there! -> Hey!" };
    // Response1's answer stays the same, yet the message is listed, because the answers of every
    // response number are compared and Response2 now has text.
    QTest::newRow("only Response2 changes: the answer may be drawn")
        << InUse << TrainingChange::edited(0, { "hello", "Hi there!", "Howdy!", {} }) << known
        << QStringList { "hello: Hi there! -> Hi there!" };
    // Only the case of the message changes, so no lookup comes out differently.
    QTest::newRow("an edit that keeps the texts changes nothing")
        << InUse << TrainingChange::edited(0, { "HELLO", "Hi there!", {}, {} }) << known
        << QStringList();
    // "hullo" no longer holds "hello", so the known message falls to the default.
    QTest::newRow("an edited message no longer reached")
        << InUse << TrainingChange::edited(0, { "hullo", "Hi there!", {}, {} }) << known
        << QStringList { "hello: Hi there! -> (the default response)" };
    QTest::newRow("a message that had the default gets an answer")
        << InUse << TrainingChange::added({ "zzz", "Sleepy?", {}, {} }) << known
        << QStringList { "zzz: (the default response) -> Sleepy?" };
    // "WHAT now" sits at position 0 and reaches "what is your name" through its first word,
    // regardless of case.
    QTest::newRow("case is ignored")
        << InUse << TrainingChange::added({ "WHAT now", "Now!", {}, {} }, 0) << known
        << QStringList { "what is your name: I am Natterly. -> Now!" };
    // The table has three rows, so deleting row 7 affects nothing.
    QTest::newRow("a change out of range changes nothing")
        << InUse << TrainingChange::deleted(7) << known << QStringList();
}

void tst_TrainingImpact::impact()
{
    QFETCH(QStringList, rows);
    QFETCH(TrainingChange, change);
    QFETCH(QStringList, known);
    QFETCH(QStringList, expected);

    EntryTable table;
    fill(table, rows);
    QCOMPARE(linesOf(TrainingImpact::of(table, change, knownOf(known))), expected);
    // Nothing was changed on the way.
    QCOMPARE(rowsOf(table), rows);
}

void tst_TrainingImpact::impactEqualsTheChangeMade_data()
{
    // Only the "before" table waits for its index, so both the scanned and the indexed lookups are
    // set against the changed table.
    QTest::addColumn<bool>("indexed");
    QTest::newRow("scanned") << false;
    QTest::newRow("indexed") << true;
}

// Random small tables and changes: the impact is exactly what making the change and asking
// every known message again shows.
void tst_TrainingImpact::impactEqualsTheChangeMade()
{
    QFETCH(bool, indexed);
    // Words that are prefixes of one another, a case variant, an empty word and a blank make
    // matches overlap and put double or edge blanks into phrases.
    const QStringList words = { "a", "an", "any", "anyone", "hi", "high", "what", "is", "the",
        "name", "Name", "music", "", " " };
    QRandomGenerator random(indexed ? 7 : 11);
    auto phrase = [&](int most) {
        QStringList parts;
        // From 0 to most words, joined by single blanks.
        const int n = int(random.bounded(most + 1));
        for (int i = 0; i < n; ++i)
            parts << words.at(int(random.bounded(int(words.size()))));
        return parts.join(QLatin1Char(' '));
    };
    auto entry = [&] {
        // Response1 is filled three times in four, and each other response half the time.
        return TrainingEntry { phrase(3), random.bounded(4) ? phrase(2) : QString(),
            random.bounded(2) ? phrase(2) : QString(), random.bounded(2) ? phrase(2) : QString() };
    };
    QStringList knownTexts;
    for (int i = 0; i < 60; ++i)
        knownTexts << phrase(4).trimmed();
    const KnownMessages known = knownOf(knownTexts);

    for (int round = 0; round < 150; ++round) {
        QStringList rows;
        const int size = int(random.bounded(8));
        for (int i = 0; i < size; ++i)
            rows << rowOf(entry());
        TrainingChange change;
        const int kind = int(random.bounded(3));
        // An empty table always gets an add, because edit and delete need a row. The add index
        // ranges from -1 to size, and -1 appends.
        if (kind == 0 || size == 0)
            change = TrainingChange::added(entry(), int(random.bounded(size + 2)) - 1);
        else if (kind == 1)
            change = TrainingChange::edited(int(random.bounded(size)), entry());
        else
            change = TrainingChange::deleted(int(random.bounded(size)));

        EntryTable before;
        fill(before, rows);
        if (indexed)
            before.waitForIndex();
        EntryTable after;
        fill(after, changedRows(rows, change));

        QStringList expected;
        // The expected list is every known message whose answers differ between the two tables, in
        // the order of the known messages.
        for (int m = 0; m < known.count(); ++m) {
            const QString &text = known.at(m).text;
            const ChainAnswers was = TrainingImpact::answersOf(before, text);
            const ChainAnswers now = TrainingImpact::answersOf(after, text);
            if (!was.sameTexts(now))
                expected << text;
        }
        QStringList got;
        for (const ImpactItem &item : TrainingImpact::of(before, change, known)) {
            got << item.message;
            // Each reported item must carry the real answers of both tables.
            QVERIFY(item.after.sameTexts(TrainingImpact::answersOf(after, item.message)));
            QVERIFY(item.before.sameTexts(TrainingImpact::answersOf(before, item.message)));
        }
        QVERIFY2(got == expected,
            qPrintable(QStringLiteral("rows %1, change %2 at %3: got %4, expected %5")
                           .arg(rows.join(';'))
                           .arg(change.kind)
                           .arg(change.index)
                           .arg(got.join(';'), expected.join(';'))));
    }
}

void tst_TrainingImpact::ask_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("matched");

    QTest::newRow("the whole message")
        << "Hello there?" << "Hi!" << Step::WholeText << "hello there";
    QTest::newRow("its first word")
        << "good grief" << "Good indeed." << Step::FirstWord << "goodness";
    QTest::newRow("its first two words")
        << "see you later" << "Bye for now." << Step::FirstTwoWords << "see you soon";
    QTest::newRow("its last two words")
        << "oh my gosh" << "Wow." << Step::LastTwoWords << "my gosh indeed";
    QTest::newRow("nothing fits: the default")
        << "zzz" << "I do not know." << Step::None << "";
    // The font tags are stripped before matching, so the text matches "hello there".
    QTest::newRow("cleaned as the bot cleans")
        << "<font face=\"x\">Hello there</font>" << "Hi!" << Step::WholeText << "hello there";
}

void tst_TrainingImpact::ask()
{
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    QFETCH(Step, step);
    QFETCH(QString, matched);

    EntryTable table;
    // "seesaw" and "ohh" have only Response2. Although "see" and "oh" reach them, the rows above
    // show they do not supply the Response1 answer.
    fill(table,
        { "hello there|Hi!|Hello!|", "goodness|Good indeed.||", "seesaw||Up and down.|",
            "ohh||Oh?|", "see you soon|Bye for now.||", "my gosh indeed|Wow.||" });
    const TrainingImpact::Asked asked
        = TrainingImpact::ask(table, typed, QStringLiteral("I do not know."));
    QCOMPARE(asked.answer, answer);
    QCOMPARE(asked.found.step, step);
    QCOMPARE(asked.matchedMessage, matched);
    const QString described = TrainingImpact::describe(asked);
    QVERIFY(described.contains(answer));
    // The description has to name the answer, and either the step or the word "default".
    QVERIFY(described.contains(step == Step::None ? QStringLiteral("default")
                                                  : LookupChain::stepText(step)));
}

void tst_TrainingImpact::wholeTextFallsBackToResponse1()
{
    EntryTable table;
    // Response2 is empty while Response3 is "ripe".
    fill(table, { "banana|yellow||ripe" });
    const ChainAnswers answers = TrainingImpact::answersOf(table, QStringLiteral("banana"));
    QCOMPARE(answers.byNumber[0].step, Step::WholeText);
    // Response number 2 has no text of its own and falls back to Response1's "yellow", marked by
    // its own step.
    QCOMPARE(answers.byNumber[1].step, Step::WholeTextFirst);
    QCOMPARE(answers.byNumber[1].response, QStringLiteral("yellow"));
    QCOMPARE(answers.byNumber[2].response, QStringLiteral("ripe"));
    const TrainingImpact::Asked asked = TrainingImpact::ask(table, QStringLiteral("banana"), "d");
    // Only "ripe" is listed as an alternative, and the fallback "yellow" is not.
    QCOMPARE(asked.alternatives, QStringList { QStringLiteral("ripe") });
}

// The bot's ChooseResponse and the chain the dialogs ask are one.
void tst_TrainingImpact::chooseResponseIsTheChain()
{
    EntryTable table;
    fill(table, { "hello there|  Hi!  |Hello!|", "spaces|   ||" });
    QCOMPARE(LookupChain::ChooseResponse(table, QStringLiteral("hello there"), 1), "Hi!");
    QCOMPARE(LookupChain::ChooseResponse(table, QStringLiteral("hello there"), 2), "Hello!");
    // Responses are trimmed, and number 3, being empty, falls back to Response1.
    QCOMPARE(LookupChain::ChooseResponse(table, QStringLiteral("hello there"), 3), "Hi!");
    // A response of spaces only is none.
    QCOMPARE(LookupChain::ChooseResponse(table, QStringLiteral("spaces"), 1), QString());
    // A response of blanks alone gives step None in the chain too.
    QCOMPARE(TrainingImpact::answersOf(table, QStringLiteral("spaces")).first().step, Step::None);
}

void tst_TrainingImpact::knownMessagesFromTheDataFolder()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A fixed day keeps the seven-day window stable. Files are named transcript-yyyy-MM-dd.txt.
    const QDate today(2026, 12, 17);
    auto write = [&](const QDate &date, const QByteArray &lines) {
        QFile file(folder.filePath(
            QStringLiteral("transcript-%1.txt").arg(date.toString(QStringLiteral("yyyy-MM-dd")))));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(lines);
    };
    // Only "PM From <sender> : text" lines count. The bot's reply and a room line that merely
    // contains "PM From" are not gathered, and the text after the first " : " keeps any further "
    // : ".
    write(today,
        "2026-12-17 10:00:00 PM From bob : what is your name\n"
        "2026-12-17 10:00:00 Bot Replied : I am Natterly.\n"
        "2026-12-17 10:00:01 carol : PM From nobody : a room line\n"
        "2026-12-17 10:00:02 PM From dave : caf\xc3\xa9 : au lait\n"
        "2026-12-17 10:00:03 PM From bob : what is your name\n");
    // The file from six days before is read, and the one from seven days before is left out.
    write(today.addDays(-6), "2026-12-11 09:00:00 PM From eve : six days ago\n");
    write(today.addDays(-7), "2026-12-10 09:00:00 PM From eve : seven days ago\n");

    TrainingStore store(folder.path());
    store.table().append();
    store.table().setEntry(0, { QStringLiteral("Hello?"), QStringLiteral("Hi!"), {}, {} });
    QCOMPARE(store.unanswered().append(QStringLiteral("lonely line")), UnansweredFile::Recorded);
    store.unanswered().append(QStringLiteral("what is your name"));
    // The file is closed before gathering.
    store.unanswered().close();

    const KnownMessages known = KnownMessages::gather(store, today);
    QStringList texts;
    for (int i = 0; i < known.count(); ++i)
        texts << known.at(i).text + '/' + QString::number(known.at(i).sources);
    // The sources add up: 1 for the table ("Hello?" gives "Hello"), 2 for transcripts and 4 for
    // the unanswered file. So "what is your name", found in both of the last two, gives 6.
    QCOMPARE(texts,
        QStringList({ "Hello/1", "six days ago/2", "what is your name/6",
            QString::fromUtf8("caf\xc3\xa9 : au lait/2"), "lonely line/4" }));
}

QTEST_GUILESS_MAIN(tst_TrainingImpact)
#include "tst_trainingimpact.moc"
