#include "bot/loopguard.h"

#include <QStringList>
#include <QTest>

namespace {

// A guard on a hand-moved clock.
struct GuardRig
{
    qint64 now = 100000;
    LoopGuard guard { [this] { return now; } };

    // Runs a conversation with one partner, events apart by spaces:
    //   "+MS"      the clock moves on by MS milliseconds;
    //   "<TEXT"    the partner's message (underscores stand for blanks);
    //   ">TEXT"    the bot's reply to it goes out.
    // Returns the verdict on each message: "a" answer, "P" paused now, "p" paused.
    QString run(const QString &events, const QString &user = QStringLiteral("partner"))
    {
        QString verdicts;
        for (const QString &event : events.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString text = event.mid(1).replace(QLatin1Char('_'), QLatin1Char(' '));
            if (event.startsWith(QLatin1Char('+'))) {
                now += text.toLongLong();
            } else if (event.startsWith(QLatin1Char('<'))) {
                switch (guard.received(user, text)) {
                case LoopGuard::Answer:
                    verdicts += QLatin1Char('a');
                    break;
                case LoopGuard::PauseNow:
                    verdicts += QLatin1Char('P');
                    break;
                case LoopGuard::Paused:
                    verdicts += QLatin1Char('p');
                    break;
                }
            } else if (event.startsWith(QLatin1Char('>'))) {
                guard.replied(user, text);
            }
        }
        return verdicts;
    }
};

// n rounds of a message, then after replyMs the bot's reply, then after answerMs the next.
QString rounds(int n, qint64 answerMs, const QString &message = QStringLiteral("hello"),
    const QString &reply = QStringLiteral("hi_there"))
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QStringLiteral("+%1 <%2%3 >%4").arg(answerMs).arg(message).arg(i).arg(reply);
    return out.join(QLatin1Char(' '));
}

} // namespace

class tst_LoopGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void conversations_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("verdicts");

        // A bot answers each reply at once: its eleventh message is its tenth quick answer.
        QTest::newRow("a bot answering at once")
            << rounds(12, 40) << QStringLiteral("aaaaaaaaaaPp");
        QTest::newRow("a bot answering within two seconds")
            << rounds(12, LoopGuard::QuickMs) << QStringLiteral("aaaaaaaaaaPp");
        QTest::newRow("a partner slower than two seconds")
            << rounds(30, LoopGuard::QuickMs + 1) << QString(30, QLatin1Char('a'));
        // Nine quick answers, then one after reading a while: a fast person, never ten quick
        // ones in a row.
        QTest::newRow("a fast person who stops now and then")
            << QStringList { rounds(9, 800), rounds(1, 4000), rounds(9, 1200), rounds(1, 6000),
                   rounds(9, 500), rounds(1, 2100), rounds(9, 1900) }
                   .join(QLatin1Char(' '))
            << QString(39, QLatin1Char('a'));
        // Messages that come before the bot's reply went out answer nothing of the bot's.
        QTest::newRow("a person typing on")
            << QStringLiteral("+100 <hi +300 <are_you_there +200 >hello +300 <how_are_you "
                              "+100 <well +200 >fine +200 <good +100 <and_you +150 >ok +100 "
                              "<hmm +100 <hmm_hmm +100 >yes +300 <right +100 <ok +100 >sure "
                              "+100 <so +100 <anyway +100 >fine +100 <bye +100 <cu")
            << QString(14, QLatin1Char('a'));
        // Without a reply that went out (dropped, refused, not made) there is nothing to
        // answer quickly.
        QTest::newRow("no replies went out")
            << QStringLiteral("+0 <a") + QStringLiteral(" +100 <b").repeated(20)
            << QString(21, QLatin1Char('a'));
        // The partner sends the bot's responses back, however slowly.
        QTest::newRow("an echo, three times in a row") << QStringLiteral(
            "+0 <hello >how_are_you_today +60000 <how_are_you_today "
            ">i_am_fine +60000 <I_am_fine. >nice_weather +60000 "
            "<Nice_weather?? >ok +60000 <ok") << QStringLiteral("aaaPp");
        QTest::newRow("an echo of an older response")
            << QStringLiteral("+0 <hello >one_two +10000 <three_four >five_six +10000 <one_two "
                              ">seven_eight +10000 <five_six >nine_ten +10000 <seven_eight")
            << QStringLiteral("aaaaP");
        QTest::newRow("echoes broken by a text of its own") << QStringLiteral(
            "+0 <hello >how_are_you_today +5000 <how_are_you_today "
            ">i_am_fine +5000 <i_am_fine >good +5000 <good_for_you "
            ">nice_weather +5000 <nice_weather >lovely_day +5000 <lovely_day "
            ">so_it_is +5000 <what_now") << QStringLiteral("aaaaaaa");
        // A person says a word back often; only sentences of two words or more are echoes.
        QTest::newRow("one-word echoes") << QStringLiteral(
            "+0 <lol >lol +5000 <lol >lol +5000 <lol >lol +5000 <LOL >lol "
            "+5000 <lol") << QStringLiteral("aaaaa");
        QTest::newRow("an echo older than the last five responses") << QStringLiteral(
            "+0 <x >one_two +5000 <a >r_1 +5000 <b >r_2 +5000 <c >r_3 +5000 "
            "<d >r_4 +5000 <e >r_5 +5000 <one_two >r_6 +5000 <r_5 >r_7 +5000 "
            "<r_6") << QStringLiteral("aaaaaaaaa");
    }
    void conversations()
    {
        QFETCH(QString, events);
        GuardRig rig;
        QTEST(rig.run(events), "verdicts");
    }

    // A paused partner is not answered for the whole pause, then starts anew.
    void thePauseEnds()
    {
        GuardRig rig;
        QCOMPARE(rig.run(rounds(11, 100)), QStringLiteral("aaaaaaaaaaP"));
        QVERIFY(rig.guard.isPaused(QStringLiteral("Partner")));
        // Replies that still went out during the pause change nothing.
        rig.guard.replied(QStringLiteral("partner"), QStringLiteral("late reply"));
        QCOMPARE(rig.run(rounds(20, 1000)), QString(20, QLatin1Char('p')));
        rig.now += LoopGuard::PauseMs - 20 * 1000 - 1;
        QCOMPARE(rig.run(QStringLiteral("<still")), QStringLiteral("p"));
        rig.now += 1;
        QVERIFY(!rig.guard.isPaused(QStringLiteral("partner")));
        // The run counts from the start again.
        QCOMPARE(rig.run(rounds(12, 100)), QStringLiteral("aaaaaaaaaaPp"));
    }

    // Partners apart, names in any letter case one partner.
    void partnersApart()
    {
        GuardRig rig;
        QString verdicts;
        for (int i = 0; i < 11; ++i) {
            rig.now += 100;
            verdicts += rig.run(QStringLiteral("<hi >hello"),
                i % 2 ? QStringLiteral("BOT") : QStringLiteral("bot"));
            // Another user's message between the partner's.
            verdicts += rig.run(QStringLiteral("<hi"), QStringLiteral("amy"));
            verdicts += QLatin1Char(' ');
        }
        QCOMPARE(verdicts.split(QLatin1Char(' '), Qt::SkipEmptyParts).last(), "Pa");
        QVERIFY(rig.guard.isPaused(QStringLiteral("Bot")));
        QVERIFY(!rig.guard.isPaused(QStringLiteral("amy")));
    }

    // Quiet partners are forgotten; past the bound the longest quiet goes; a stream of new
    // names does not end a pause.
    void memoryIsBounded()
    {
        GuardRig rig;
        rig.guard.setBounds(100, 10);
        QCOMPARE(rig.run(rounds(11, 100), QStringLiteral("bot")), QStringLiteral("aaaaaaaaaaP"));
        for (int i = 0; i < 10000; ++i) {
            rig.now += 1;
            rig.run(QStringLiteral("<hi >hello"), QStringLiteral("name%1").arg(i));
        }
        QCOMPARE(rig.guard.size(), 101);
        QVERIFY(rig.guard.isPaused(QStringLiteral("bot")));
        QCOMPARE(rig.run(QStringLiteral("<hi"), QStringLiteral("bot")), QStringLiteral("p"));

        // Pauses past their own bound: the earliest ends first.
        for (int i = 0; i < 10; ++i)
            rig.run(rounds(11, 100), QStringLiteral("other%1").arg(i));
        QVERIFY(!rig.guard.isPaused(QStringLiteral("bot")));
        QVERIFY(rig.guard.isPaused(QStringLiteral("other0")));
        QCOMPARE(rig.guard.size(), 99 + 10);

        rig.now += LoopGuard::ForgetMs;
        QCOMPARE(rig.run(QStringLiteral("<hi"), QStringLiteral("late")), QStringLiteral("a"));
        QCOMPARE(rig.guard.size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_LoopGuard)
#include "tst_loopguard.moc"
