/*
 * Tests TrainingEntries, a table of entries that each hold a message and three responses. The
 * first test puts texts from many character ranges through the table and reads them back whole,
 * one text at a time, as a view into a caller's buffer, and through equality checks. The others
 * trace inserts, replaces, moves, removals, swaps and clears, and check that copies and assigned
 * tables do not share later changes.
 */
#include "training/trainingentries.h"

#include <QTest>

using modDatabase::TrainingEntry;

// Registers TrainingEntry so it can be a QTest data column.
Q_DECLARE_METATYPE(TrainingEntry)

namespace {

// Joins the four texts with "|", so an entry with message "a" and Response1 "a!" reads "a|a!||".
QStringList rows(const TrainingEntries &table)
{
    QStringList out;
    for (const TrainingEntry &e : table)
        out << e.Message + '|' + e.Response1 + '|' + e.Response2 + '|' + e.Response3;
    return out;
}

TrainingEntry entry(const QString &message)
{
    return { message, message + QStringLiteral("!"), QString(), QString() };
}

} // namespace

class tst_trainingentries : public QObject
{
    Q_OBJECT

private slots:
    void textsReadBackExactly_data();
    void textsReadBackExactly();
    void editsKeepTheOthers();
    void copiesAreIndependent();
};

void tst_trainingentries::textsReadBackExactly_data()
{
    QTest::addColumn<TrainingEntry>("entry");
    // A high surrogate not followed by a low one; it is not valid UTF-16 on its own, yet it must
    // come back unchanged.
    const QString loneSurrogate = QString(QChar(0xD800)) + QStringLiteral("x");
    QTest::newRow("plain") << TrainingEntry { "hello", "hi there", "", "yo" };
    QTest::newRow("all empty") << TrainingEntry { "", "", "", "" };
    QTest::newRow("only the last text") << TrainingEntry { "", "", "", "last" };
    QTest::newRow("Latin-1 letters") << TrainingEntry { "caf\u00e9", "\u00ff\u00e0", "", "" };
    QTest::newRow("Windows-1252 signs beyond Latin-1")
        << TrainingEntry { "5 \u20ac", "\u201cquoted\u201d", "", "" };
    QTest::newRow("one wide text makes all wide")
        << TrainingEntry { "plain", "\u4f60\u597d", "caf\u00e9", "x" };
    QTest::newRow("outside the basic plane")
        << TrainingEntry { "\U0001F600 smile", "", "", "" };
    QTest::newRow("a lone surrogate") << TrainingEntry { loneSurrogate, "", "", loneSurrogate };
    QTest::newRow("a NUL and control characters")
        << TrainingEntry { QString(QChar(0)) + "a\tb\r\n", "\x01", "", "" };
    // Texts of 70000 and 100000 code units, longer than 65535.
    QTest::newRow("long") << TrainingEntry { QString(70000, 'm'), QString(5, QChar(0x3b1)), "",
        QString(100000, 'r') };
}

void tst_trainingentries::textsReadBackExactly()
{
    QFETCH(TrainingEntry, entry);
    TrainingEntries table;
    table.append(entry);
    const TrainingEntry back = table.at(0);
    QCOMPARE(back.Message, entry.Message);
    QCOMPARE(back.Response1, entry.Response1);
    QCOMPARE(back.Response2, entry.Response2);
    QCOMPARE(back.Response3, entry.Response3);
    QCOMPARE(table.text(0, TrainingEntries::Response3), entry.Response3);
    // The scratch buffer is longer than any text in the rows, the longest being 100000.
    QString buffer(200000, QLatin1Char('?'));
    QCOMPARE(table.textView(0, TrainingEntries::Message, buffer).toString(), entry.Message);
    QCOMPARE(table.textView(0, TrainingEntries::Response1, buffer).toString(), entry.Response1);
    QVERIFY(table.textEquals(0, TrainingEntries::Message, entry.Message));
    // A text one character longer must not be equal.
    QVERIFY(!table.textEquals(0, TrainingEntries::Message, entry.Message + "x"));
    if (!entry.Message.isEmpty()) {
        QString changed = entry.Message;
        // Flipping the lowest bit of the first code unit keeps the length but changes the content,
        // for example "h" (0x68) becomes "i" (0x69). So textEquals has to compare the characters,
        // not only the lengths.
        changed[0] = QChar(changed.at(0).unicode() ^ 1);
        QVERIFY(!table.textEquals(0, TrainingEntries::Message, changed));
    }
}

void tst_trainingentries::editsKeepTheOthers()
{
    TrainingEntries table;
    for (const char *m : { "a", "b", "c", "d" })
        table.append(entry(m));
    // a b c d, then inserting at 1 gives a é b c d, and replacing at 3 gives a é b 中 d.
    table.insert(1, entry("\u00e9"));
    table.replace(3, entry("\u4e2d"));
    QCOMPARE(rows(table), QStringList({ "a|a!||", "\u00e9|\u00e9!||", "b|b!||", "\u4e2d|\u4e2d!||",
                              "d|d!||" }));
    // Moving from 4 to 0 brings the last entry to the front.
    table.move(4, 0);
    QCOMPARE(rows(table), QStringList({ "d|d!||", "a|a!||", "\u00e9|\u00e9!||", "b|b!||",
                              "\u4e2d|\u4e2d!||" }));
    // Moving from 0 to 4 restores a é b 中 d, and moving from 2 to 2 changes nothing. Removing 1
    // gives a b 中 d, and swapping 0 and 3 gives d b 中 a.
    table.move(0, 4);
    table.move(2, 2);
    table.remove(1);
    table.swapEntries(0, 3);
    QCOMPARE(rows(table), QStringList({ "d|d!||", "b|b!||", "\u4e2d|\u4e2d!||", "a|a!||" }));
    QCOMPARE(table.constFirst().Message, QStringLiteral("d"));
    QCOMPARE(table.constLast().Message, QStringLiteral("a"));
    table.clear();
    QVERIFY(table.isEmpty());
}

void tst_trainingentries::copiesAreIndependent()
{
    TrainingEntries table;
    table.append(entry("one"));
    // A default entry has four empty texts and reads "|||".
    table.append(TrainingEntry());
    // One table is copy-constructed and one is assigned, and each of the three is then changed on
    // its own.
    TrainingEntries copy = table;
    copy.replace(0, entry("two"));
    TrainingEntries assigned;
    assigned = table;
    table.remove(0);
    QCOMPARE(rows(copy), QStringList({ "two|two!||", "|||" }));
    QCOMPARE(rows(assigned), QStringList({ "one|one!||", "|||" }));
    QCOMPARE(rows(table), QStringList({ "|||" }));
}

QTEST_GUILESS_MAIN(tst_trainingentries)
#include "tst_trainingentries.moc"
