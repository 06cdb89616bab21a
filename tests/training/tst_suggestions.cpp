/*
 * Tests SuggestionIndex, which is built from a table of entries and, for a typed text, returns
 * entries ranked by similarity, each with its message, response, table position and similarity.
 * Tables are written as lines of the form "message|r1|r2|r3". The ranking rows check order and
 * cut-off with the default arguments. The other tests check the similarity range, the result
 * limit, entries without a response, repeated responses and how trigrams treat case, punctuation
 * and blanks.
 */
#include "training/suggestions.h"

#include <QTest>

namespace {

TrainingEntries tableOf(const QStringList &lines)
{
    TrainingEntries table;
    for (const QString &line : lines) {
        // The appended "|||" makes every line split into at least four fields: "hello|hi" becomes
        // "hello", "hi", "", "" plus a trailing empty field that goes unused.
        const QStringList f = (line + QStringLiteral("|||")).split(QLatin1Char('|'));
        table.append({ f.at(0), f.at(1), f.at(2), f.at(3) });
    }
    return table;
}

const QStringList Chat = { "do you like music|all kinds", "do you like movies|some",
    "where are you from|india", "what is your name|natterly", "how old are you|old enough",
    "do you like music videos|sometimes", "hello there|hi", "good morning|morning to you" };

} // namespace

class tst_suggestions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ranking_data();
    void ranking();
    void similarityRange();
    void entriesWithoutAResponse();
    void sameResponseOnce();
    void trigramsOfTheFoldedText();
};

void tst_suggestions::ranking_data()
{
    QTest::addColumn<QStringList>("table");
    QTest::addColumn<QString>("text");
    // The trained messages suggested, most similar first.
    QTest::addColumn<QStringList>("messages");

    // Misspelt words still rank the nearest message first, ahead of longer messages that share
    // most of the words.
    QTest::newRow("a near-duplicate ranks first")
        << Chat << "do u like musik"
        << QStringList({ "do you like music", "do you like music videos", "do you like movies" });
    QTest::newRow("the same text")
        << Chat << "where are you from" << QStringList({ "where are you from" });
    QTest::newRow("a typo") << Chat << "wat is ur name" << QStringList({ "what is your name" });
    QTest::newRow("case, punctuation and blanks do not count")
        << Chat << "  HELLO,   there!! " << QStringList({ "hello there" });
    // With the default floor, weak matches against an unrelated table give no suggestion at all.
    QTest::newRow("an unrelated table gives none above the floor")
        << QStringList({ "quantum chromodynamics|no idea", "tax return deadline|april" })
        << "do you like music" << QStringList();
    QTest::newRow("an unrelated text gives none") << Chat << "zzqx vbnm" << QStringList();
    QTest::newRow("an empty text gives none") << Chat << "" << QStringList();
    QTest::newRow("an empty table gives none") << QStringList() << "hello" << QStringList();
}

void tst_suggestions::ranking()
{
    QFETCH(QStringList, table);
    QFETCH(QString, text);
    const SuggestionIndex index(tableOf(table));
    QStringList messages;
    for (const SuggestionIndex::Suggestion &s : index.suggest(text))
        messages << s.message;
    // Only the messages and their order are compared with the expected column.
    QTEST(messages, "messages");
}

void tst_suggestions::similarityRange()
{
    const TrainingEntries table = tableOf(Chat);
    const SuggestionIndex index(table);
    // At most 3 results with a floor of 0.0, so weak matches come back too. The identical text
    // comes first with similarity 1 at position 4 of Chat, counting from 0.
    const QList<SuggestionIndex::Suggestion> same = index.suggest("how old are you", 3, 0.0);
    QVERIFY(!same.isEmpty());
    QCOMPARE(same.first().message, "how old are you");
    QCOMPARE(same.first().response, "old enough");
    QCOMPARE(same.first().entry, 4);
    QVERIFY(qAbs(same.first().similarity - 1.0) < 1e-6);
    // The similarities never rise along the list and never fall below 0.
    double previous = 1.0;
    for (const SuggestionIndex::Suggestion &s : same) {
        QVERIFY(s.similarity <= previous && s.similarity >= 0.0);
        previous = s.similarity;
    }
    // Never more than asked for.
    QCOMPARE(index.suggest("do you like", 2, 0.0).size(), 2);
}

void tst_suggestions::entriesWithoutAResponse()
{
    // An entry without any response has nothing to suggest; one with only a later response
    // suggests that.
    const SuggestionIndex index(tableOf({ "hello there|||", "hello there you||hey|" }));
    QCOMPARE(index.entryCount(), 1);
    const QList<SuggestionIndex::Suggestion> found = index.suggest("hello there");
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().response, "hey");
    QCOMPARE(found.first().entry, 1);
}

void tst_suggestions::sameResponseOnce()
{
    // Two entries answer "hi". Only the first is kept, so the responses come out as "hi", "hey".
    const SuggestionIndex index(
        tableOf({ "hello there|hi", "hello there friend|hi", "hello there mate|hey" }));
    QStringList responses;
    for (const SuggestionIndex::Suggestion &s : index.suggest("hello there"))
        responses << s.response;
    QCOMPARE(responses, QStringList({ "hi", "hey" }));
}

void tst_suggestions::trigramsOfTheFoldedText()
{
    // " ab", "ab ", "b c"... : words apart by one blank, one blank at each end, folded.
    QCOMPARE(SuggestionIndex::trigrams("AB"), SuggestionIndex::trigrams(" ab!"));
    // Folding reaches beyond ASCII: "ÀB" and "àb" give the same trigrams.
    QCOMPARE(SuggestionIndex::trigrams(QStringLiteral("\u00c0B")),
        SuggestionIndex::trigrams(QStringLiteral("\u00e0b")));
    QCOMPARE(SuggestionIndex::trigrams("a").size(), size_t(1));
    QVERIFY(SuggestionIndex::trigrams("").empty());
    QVERIFY(SuggestionIndex::trigrams("?!").empty());
}

QTEST_GUILESS_MAIN(tst_suggestions)
#include "tst_suggestions.moc"
