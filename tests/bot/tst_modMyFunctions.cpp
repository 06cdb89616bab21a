/*
 * Data-driven tests of the string helpers HeadBefore, TailAfterLast, FirstTwoWords and
 * LastTwoWords. Each _data slot fills a table and its paired slot fetches one row at a time, calls
 * the helper and compares. HeadBefore and TailAfterLast take the text by reference and, when cut
 * is true, change it, so the "rest" column checks what is left in the caller's string. The word
 * helpers must return their pieces without touching their argument.
 */
#include "core/modMyFunctions.h"

#include <QTest>

using namespace modMyFunctions;

class tst_modMyFunctions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void headBefore_data();
    void headBefore();
    void tailAfterLast_data();
    void tailAfterLast();
    void twoWords_data();
    void twoWords();
};

// HeadBefore returns the text before the first separator. With cut, the caller's text keeps only
// what follows it: "how are you" on ' ' gives "how" and leaves "are you". With no separator, the
// whole text comes back and nothing is cut. Blank text split on a blank gives an empty head and
// stays whole.
void tst_modMyFunctions::headBefore_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("rest");

    // clang-format off
    QTest::newRow("first of several") << "how are you" << " " << true << "how" << "are you";
    QTest::newRow("no cut") << "how are you" << " " << false << "how" << "how are you";
    QTest::newRow("no separator") << "hello" << " " << true << "hello" << "hello";
    QTest::newRow("separator first") << " hello" << " " << true << "" << "hello";
    QTest::newRow("separator last") << "hello " << " " << true << "hello" << "";
    QTest::newRow("empty") << "" << " " << true << "" << "";
    QTest::newRow("blank stays whole") << "   " << " " << true << "" << "   ";
    QTest::newRow("blank other separator") << "  " << ">" << true << "  " << "  ";
    QTest::newRow("tag") << "<font>hello</font>" << ">" << true << "<font" << "hello</font>";
    QTest::newRow("only a tag") << "<b>" << ">" << true << "<b" << "";
    // The separator matches regardless of letter case: 'm' cuts at the 'M', and the next row cuts
    // "ALARM" at its last letter.
    QTest::newRow("upper-case separator")
        << "\x1b[31Mred" << "m" << true << "\x1b[31" << "red";
    QTest::newRow("lower-case separator") << "ALARM" << "m" << true << "ALAR" << "";
    // clang-format on
}

void tst_modMyFunctions::headBefore()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(bool, cut);

    // Only the separator's first character is passed; every row gives exactly one.
    QTEST(HeadBefore(text, separator.at(0), cut), "head");
    QTEST(text, "rest");
}

// TailAfterLast returns what follows the last separator. With cut, the text keeps everything up to
// and including that separator: "hello</font>" on '<' gives "/font>" and leaves "hello<". With no
// separator, the whole text is the tail and, with cut, the text is emptied.
void tst_modMyFunctions::tailAfterLast_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QString>("rest");

    // clang-format off
    QTest::newRow("last of several") << "how are you" << " " << true << "you" << "how are ";
    QTest::newRow("no cut") << "how are you" << " " << false << "you" << "how are you";
    QTest::newRow("no separator: nothing kept") << "there" << "<" << true << "there" << "";
    QTest::newRow("no separator, no cut") << "there" << "<" << false << "there" << "there";
    QTest::newRow("separator last") << "hello<" << "<" << true << "" << "hello<";
    QTest::newRow("closing tag") << "hello</font>" << "<" << true << "/font>" << "hello<";
    QTest::newRow("empty") << "" << " " << true << "" << "";
    QTest::newRow("blank") << "  " << " " << true << "" << "  ";
    // Case-insensitive here too: 'X' matches the later lower-case 'x', so the tail is "c" and the
    // rest "aXbx".
    QTest::newRow("either case") << "aXbxc" << "X" << true << "c" << "aXbx";
    // clang-format on
}

void tst_modMyFunctions::tailAfterLast()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(bool, cut);

    QTEST(TailAfterLast(text, separator.at(0), cut), "tail");
    QTEST(text, "rest");
}

// Rows check the edges as well as plain sentences. Empty or blank text gives a single space for
// both. A double space makes the empty "word" between the blanks count, so "a  b" gives "a " and "
// b".
void tst_modMyFunctions::twoWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");

    // clang-format off
    QTest::newRow("three words") << "how are you" << "how are" << "are you";
    QTest::newRow("two words") << "hi there" << "hi there" << "hi there";
    QTest::newRow("four words") << "what is your name" << "what is" << "your name";
    // Without a space the first word is taken twice, the last is led by a space.
    QTest::newRow("no space") << "hello" << "hello hello" << " hello";
    QTest::newRow("empty") << "" << " " << " ";
    QTest::newRow("blank") << "   " << " " << " ";
    QTest::newRow("double space") << "a  b" << "a " << " b";
    QTest::newRow("leading space") << " a b" << " a" << "a b";
    QTest::newRow("trailing space") << "a b " << "a b" << "b ";
    // clang-format on
}

void tst_modMyFunctions::twoWords()
{
    QFETCH(QString, text);
    const QString before = text;

    QTEST(FirstTwoWords(text), "first");
    QTEST(LastTwoWords(text), "last");
    // Both helpers take the text without changing it; this check catches one that cuts its
    // argument.
    QCOMPARE(text, before);
}

QTEST_GUILESS_MAIN(tst_modMyFunctions)
#include "tst_modMyFunctions.moc"
