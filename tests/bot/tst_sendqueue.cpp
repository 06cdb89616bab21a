#include "botrig.h"
#include "tests/support/scriptedpeer.h"
#include "tests/support/spystrings.h"

#include "bot/chatlog.h"
#include "bot/replyengine.h"
#include "bot/sendqueue.h"

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using Settings = QMap<QString, QString>;

// A logged-in connection whose sends go through a queue on a hand-moved clock, and a listener
// that receives them.
struct QueueRig
{
    std::unique_ptr<YchtServer> server = startServer();
    std::unique_ptr<WSock> sender = server ? loggedIn(*server, QStringLiteral("natbot")) : nullptr;
    std::unique_ptr<WSock> amy = server ? loggedIn(*server, QStringLiteral("amy")) : nullptr;
    qint64 now = 0;
    std::unique_ptr<SendQueue> queue
        = sender ? std::make_unique<SendQueue>(sender.get(), [this] { return now; }) : nullptr;

    bool isValid() const { return queue && amy; }

    // The texts amy has received by the time the last one sent before this has arrived.
    QStringList heard(QSignalSpy &spy)
    {
        if (!roundTrip(amy.get(), QStringLiteral("amy")))
            return { QStringLiteral("no round trip") };
        QStringList out;
        for (const QList<QVariant> &args : spy) {
            if (args.at(0).toString() == QLatin1String("natbot"))
                out.append(args.at(1).toString());
        }
        return out;
    }
};

QStringList numbered(const QString &prefix, int from, int through)
{
    QStringList out;
    for (int i = from; i <= through; ++i)
        out.append(prefix + QString::number(i));
    return out;
}

} // namespace

class tst_SendQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Steps as "time:user": the users whose message is answered, in order, then "|" and those
    // that are not.
    void senderLimit_data()
    {
        QTest::addColumn<int>("perMinute");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("admitted");
        // clang-format off
        QTest::newRow("three a minute") << 3 << "0:bob 0:bob 0:bob 0:bob 19999:bob 20000:bob"
                                        << "bob bob bob - - bob";
        QTest::newRow("users apart") << 2 << "0:bob 0:bob 0:bob 0:amy 0:amy 0:amy"
                                     << "bob bob - amy amy -";
        QTest::newRow("any letter case is one user")
            << 2 << "0:bob 0:BOB 0:Bob" << "bob BOB -";
        QTest::newRow("a minute's quiet gives the whole allowance back")
            << 2 << "0:bob 0:bob 60000:bob 60000:bob 60000:bob" << "bob bob bob bob -";
        QTest::newRow("refused ones do not count")
            << 1 << "0:bob 1000:bob 2000:bob 60000:bob" << "bob - - bob";
        QTest::newRow("0 answers all") << 0 << "0:bob 0:bob 0:bob 0:bob" << "bob bob bob bob";
        // clang-format on
    }
    void senderLimit()
    {
        QFETCH(int, perMinute);
        QFETCH(QString, steps);
        SenderLimit limit;
        limit.setPerMinute(perMinute);
        QStringList got;
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            const qint64 at = step.section(QLatin1Char(':'), 0, 0).toLongLong();
            const QString user = step.section(QLatin1Char(':'), 1, 1);
            got.append(limit.admit(user, at) ? user : QStringLiteral("-"));
        }
        QTEST(got.join(QLatin1Char(' ')), "admitted");
    }

    // The users the limit holds stay few: those quiet for a minute are forgotten.
    void senderLimitForgetsQuietUsers()
    {
        SenderLimit limit;
        limit.setPerMinute(30);
        for (int i = 0; i < 5000; ++i)
            QVERIFY(limit.admit(QStringLiteral("user%1").arg(i), i));
        QCOMPARE(limit.userCount(), 5000);
        QVERIFY(limit.admit(QStringLiteral("late"), 5000 + 60000));
        QCOMPARE(limit.userCount(), 1);
    }

    // While the bucket has tokens and nothing waits, a send goes out at once; the rest wait
    // for tokens, in order.
    void sendsAtOnceThenAtThePace()
    {
        QueueRig rig;
        QVERIFY(rig.isValid());
        QSignalSpy spy(rig.amy.get(), &WSock::ReceivedPrivateMessage);
        for (const QString &text : numbered(QStringLiteral("m"), 1, 12))
            rig.queue->sendPrivateMessage(QStringLiteral("amy"), text, SendQueue::Automatic);
        QCOMPARE(rig.queue->sentCount(), 10u);
        QCOMPARE(rig.queue->length(), 2);
        QCOMPARE(rig.heard(spy), numbered(QStringLiteral("m"), 1, 10));

        // The clock has not moved: the timer finds no token.
        rig.queue->drain();
        QCOMPARE(rig.queue->length(), 2);
        rig.now = 200;
        rig.queue->drain();
        QCOMPARE(rig.queue->length(), 1);
        // A newcomer waits behind what waits already, even with a token there.
        rig.now = 1000;
        rig.queue->sendMessage(QStringLiteral("room"), SendQueue::Operator);
        QCOMPARE(rig.queue->length(), 2);
        rig.queue->drain();
        QCOMPARE(rig.queue->length(), 0);
        QCOMPARE(rig.queue->sentCount(), 13u);
        QCOMPARE(rig.heard(spy), numbered(QStringLiteral("m"), 1, 12));
        QCOMPARE(rig.queue->droppedCount(), 0u);
        QCOMPARE(rig.queue->peakLength(), 2);
    }

    // On a real clock, the queue's timer sends what waits.
    void theTimerDrains()
    {
        QueueRig rig;
        QVERIFY(rig.isValid());
        QElapsedTimer clock;
        clock.start();
        SendQueue queue(rig.sender.get(), [&] { return clock.elapsed(); });
        queue.setPacing(50, 1);
        QSignalSpy spy(rig.amy.get(), &WSock::ReceivedPrivateMessage);
        for (const QString &text : numbered(QStringLiteral("t"), 1, 5))
            queue.sendPrivateMessage(QStringLiteral("amy"), text, SendQueue::Automatic);
        QVERIFY(queue.length() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 5, 10000);
        QCOMPARE(queue.length(), 0);
        QCOMPARE(messagesOf(spy).join(QLatin1Char(',')),
            "natbot: t1,natbot: t2,natbot: t3,natbot: t4,natbot: t5");
    }

    void rateZeroSendsEverythingAtOnce()
    {
        QueueRig rig;
        QVERIFY(rig.isValid());
        QSignalSpy spy(rig.amy.get(), &WSock::ReceivedPrivateMessage);
        rig.queue->setPacing(5, 2);
        for (const QString &text : numbered(QStringLiteral("a"), 1, 5))
            rig.queue->sendPrivateMessage(QStringLiteral("amy"), text, SendQueue::Automatic);
        QCOMPARE(rig.queue->length(), 3);
        // Turning the pace off sends what waits at once.
        rig.queue->setPacing(0, 0);
        QCOMPARE(rig.queue->length(), 0);
        for (const QString &text : numbered(QStringLiteral("b"), 1, 300))
            rig.queue->sendPrivateMessage(QStringLiteral("amy"), text, SendQueue::Automatic);
        QCOMPARE(rig.queue->length(), 0);
        QCOMPARE(rig.queue->sentCount(), 305u);
        QCOMPARE(rig.heard(spy), numbered(QStringLiteral("a"), 1, 5) + numbered("b", 1, 300));
    }

    // Sends as "kind:text", A automatic, O the operator's, J an automatic join; the rate is one
    // a second and nothing is left of the burst, so everything waits.
    void boundDropsTheOldestAutomaticSends_data()
    {
        QTest::addColumn<int>("bound");
        QTest::addColumn<QString>("sends");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<int>("dropped");
        // clang-format off
        QTest::newRow("within the bound") << 3 << "A:a1 A:a2 A:a3" << "a1 a2 a3" << 0;
        QTest::newRow("the oldest automatic goes")
            << 3 << "A:a1 A:a2 A:a3 A:a4 A:a5" << "a3 a4 a5" << 2;
        QTest::newRow("the operator's stay")
            << 3 << "O:o1 A:a1 O:o2 A:a2 A:a3" << "o1 o2 a3" << 2;
        QTest::newRow("the operator's go past the bound")
            << 2 << "O:o1 O:o2 O:o3 A:a1 O:o4" << "o1 o2 o3 o4" << 1;
        QTest::newRow("a join stays") << 2 << "J:Lounge A:a1 A:a2 A:a3" << "Lounge a3" << 2;
        QTest::newRow("only the last waiting join goes, in the first one's place")
            << 3 << "J:Lounge A:a1 J:Games J:Music A:a2" << "Music a1 a2" << 0;
        QTest::newRow("joins do not grow the queue")
            << 2 << "J:Lounge J:Games J:Music J:Chess A:a1 A:a2" << "Chess a2" << 1;
        // clang-format on
    }
    void boundDropsTheOldestAutomaticSends()
    {
        QFETCH(int, bound);
        QFETCH(QString, sends);
        QFETCH(QString, sent);
        QFETCH(int, dropped);
        QueueRig rig;
        QVERIFY(rig.isValid());
        rig.queue->setPacing(1, 1);
        rig.queue->setBound(bound);
        // Takes the one token: from here on everything waits.
        {
            QSignalSpy first(rig.amy.get(), &WSock::ReceivedPrivateMessage);
            rig.queue->sendPrivateMessage(
                QStringLiteral("amy"), QStringLiteral("first"), SendQueue::Automatic);
            QVERIFY(first.wait(10000));
        }

        for (const QString &send : sends.split(QLatin1Char(' '))) {
            const QString kind = send.section(QLatin1Char(':'), 0, 0);
            const QString text = send.section(QLatin1Char(':'), 1, 1);
            if (kind == QLatin1String("J"))
                rig.queue->joinRoom(text, SendQueue::Automatic);
            else
                rig.queue->sendPrivateMessage(QStringLiteral("amy"), text,
                    kind == QLatin1String("O") ? SendQueue::Operator : SendQueue::Automatic);
        }
        QCOMPARE(int(rig.queue->droppedCount()), dropped);

        // What comes out, in order: amy's messages and the sender's joins.
        QStringList texts;
        connect(rig.amy.get(), &WSock::ReceivedPrivateMessage, this,
            [&](const QString &, const QString &strMsg) { texts.append(strMsg); });
        connect(rig.sender.get(), &WSock::RoomJoined, this,
            [&](const QString &strRoom) { texts.append(strRoom); });
        const int waiting = rig.queue->length();
        for (int i = 0; i < waiting; ++i) {
            rig.now += 1000;
            rig.queue->drain();
            QTRY_COMPARE_WITH_TIMEOUT(texts.size(), i + 1, 10000);
        }
        QCOMPARE(texts.join(QLatin1Char(' ')), sent);
        QCOMPARE(rig.queue->length(), 0);
        QVERIFY(rig.queue->peakLength() <= std::max(bound, 4));
    }

    // Sends as "recipient:text" (automatic private messages; "#" is the room), all waiting
    // behind one token: what is told sent, in order, and what is told dropped.
    void lanesTakeTurns_data()
    {
        QTest::addColumn<int>("bound");
        QTest::addColumn<QString>("sends");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("dropped");
        // clang-format off
        QTest::newRow("recipients in turn")
            << 20 << "bob:b1 bob:b2 bob:b3 amy:a1 carl:c1 carl:c2" << "b1 a1 c1 b2 c2 b3" << "";
        QTest::newRow("any letter case is one recipient")
            << 20 << "bob:b1 BOB:b2 amy:a1" << "b1 a1 b2" << "";
        QTest::newRow("the room keeps its order")
            << 20 << "#:r1 #:r2 bob:b1 #:r3" << "r1 b1 r2 r3" << "";
        QTest::newRow("a recipient written to again keeps its turn")
            << 20 << "bob:b1 amy:a1 amy:a2 bob:b2" << "b1 a1 b2 a2" << "";
        QTest::newRow("the recipient with the most waiting loses its oldest")
            << 4 << "bob:b1 bob:b2 bob:b3 amy:a1 carl:c1" << "b2 a1 c1 b3" << "b1";
        QTest::newRow("a flood loses its own, not the quiet one's")
            << 3 << "amy:a1 bob:b1 bob:b2 bob:b3 bob:b4" << "a1 b3 b4" << "b1 b2";
        QTest::newRow("a newcomer among single ones waits out")
            << 2 << "amy:a1 bob:b1 carl:c1" << "a1 b1" << "c1";
        QTest::newRow("a tie with the newcomer's own recipient costs it")
            << 3 << "amy:a1 amy:a2 bob:b1 bob:b2" << "a1 b2 a2" << "b1";
        QTest::newRow("the one met last loses, not the one met first")
            << 3 << "amy:a1 bob:b1 carl:c1 amy:a2" << "a1 b1 a2" << "c1";
        QTest::newRow("two waiting are no flood: the newest met still loses")
            << 3 << "amy:a1 amy:a2 bob:b1 carl:c1" << "a1 b1 a2" << "c1";
        QTest::newRow("among one-off names the newcomers lose, one by one")
            << 3 << "amy:a1 s1:x1 s2:x2 s3:x3 s4:x4 amy:a2" << "a1 x1 a2" << "x3 x4 x2";
        // clang-format on
    }
    void lanesTakeTurns()
    {
        QFETCH(int, bound);
        QFETCH(QString, sends);
        QueueRig rig;
        QVERIFY(rig.isValid());
        rig.queue->setPacing(1, 1);
        rig.queue->setBound(bound);
        rig.queue->sendMessage(QStringLiteral("takes the token"), SendQueue::Automatic);
        QCOMPARE(rig.queue->length(), 0);

        QStringList sent;
        QStringList dropped;
        for (const QString &send : sends.split(QLatin1Char(' '))) {
            const QString to = send.section(QLatin1Char(':'), 0, 0);
            const QString text = send.section(QLatin1Char(':'), 1, 1);
            if (to == QLatin1String("#")) {
                // Room messages are seen by their delivery in the room lane's turn.
                rig.queue->sendMessage(text, SendQueue::Automatic);
                roomTexts.append(text);
                continue;
            }
            rig.queue->sendPrivateMessage(to, text, SendQueue::Automatic,
                [&sent, &dropped, text](bool isSent) { (isSent ? sent : dropped).append(text); });
        }
        QTEST(dropped.join(QLatin1Char(' ')), "dropped");
        QCOMPARE(int(rig.queue->droppedCount()), dropped.size());

        // Room messages tell nothing back: each one taken shows as a step with nobody told.
        QStringList order;
        while (rig.queue->length() > 0) {
            const qsizetype before = sent.size();
            rig.now += 1000;
            rig.queue->drain();
            order.append(sent.size() > before ? sent.constLast() : roomTexts.takeFirst());
        }
        QTEST(order.join(QLatin1Char(' ')), "sent");
        QCOMPARE(rig.queue->laneCount(), 0);
    }

    // A user the bot answered before goes ahead of strangers only while he keeps to the
    // per-user limit: once he writes faster, his answers take their turn behind theirs.
    void aBusyAcquaintanceWaitsHisTurn_data()
    {
        QTest::addColumn<int>("perMinute");
        QTest::addColumn<QString>("order");
        QTest::newRow("within the limit: ahead") << 3 << "a1 x1";
        QTest::newRow("at the limit: in turn") << 2 << "x1 a1";
    }
    void aBusyAcquaintanceWaitsHisTurn()
    {
        QFETCH(int, perMinute);
        QueueRig rig;
        QVERIFY(rig.isValid());
        rig.queue->setPacing(1, 1);
        rig.queue->setPMLimit(perMinute);
        QStringList sent;
        const auto pm = [&](const QString &user, const QString &text) {
            QVERIFY(rig.queue->answerAllowed(user));
            rig.queue->sendPrivateMessage(user, text, SendQueue::Automatic,
                [&sent, text](bool isSent) {
                    if (isSent)
                        sent.append(text);
                });
        };
        pm(QStringLiteral("amy"), QStringLiteral("a0"));
        QCOMPARE(sent, QStringList { "a0" });
        pm(QStringLiteral("stranger"), QStringLiteral("x1"));
        pm(QStringLiteral("amy"), QStringLiteral("a1"));
        sent.clear();
        while (rig.queue->length() > 0) {
            rig.now += 1000;
            rig.queue->drain();
        }
        QTEST(sent.join(QLatin1Char(' ')), "order");
    }

    // Busy users writing faster than the per-user limit fill the queue, one send each (no
    // flood), then a quiet user writes for the first time: he is the newest met, but one of
    // theirs goes, not his.
    void aQuietNewcomerKeepsHisAnswerAmongHeldBackUsers()
    {
        QueueRig rig;
        QVERIFY(rig.isValid());
        rig.queue->setPacing(1, 1);
        rig.queue->setBound(3);
        rig.queue->setPMLimit(1);
        rig.queue->sendMessage(QStringLiteral("takes the token"), SendQueue::Automatic);
        QStringList dropped;
        const auto pm = [&](const QString &user, const QString &text) {
            if (rig.queue->answerAllowed(user))
                rig.queue->sendPrivateMessage(user, text, SendQueue::Automatic,
                    [&dropped, text](bool sent) {
                        if (!sent)
                            dropped.append(text);
                    });
        };
        pm(QStringLiteral("amy"), QStringLiteral("a1"));
        pm(QStringLiteral("bob"), QStringLiteral("b1"));
        pm(QStringLiteral("cid"), QStringLiteral("c1"));
        // Amy and Bob write on: nothing more of theirs is answered this minute.
        pm(QStringLiteral("amy"), QStringLiteral("a2"));
        pm(QStringLiteral("bob"), QStringLiteral("b2"));
        QCOMPARE(rig.queue->length(), 3);

        pm(QStringLiteral("zed"), QStringLiteral("z1"));
        QCOMPARE(dropped.size(), 1);
        QVERIFY2(dropped.constFirst() == QLatin1String("a1") || dropped.constFirst() == "b1",
            qPrintable(dropped.constFirst()));
        QCOMPARE(rig.queue->length(), 3);
    }

    // Twenty senders flooding the queue at once, then one quiet user: the quiet user's send
    // waits no more than one turn of the lanes, whatever the floods hold.
    void aQuietUserWaitsOneTurn()
    {
        QueueRig rig;
        QVERIFY(rig.isValid());
        rig.queue->setPacing(5, 1);
        rig.queue->sendMessage(QStringLiteral("takes the token"), SendQueue::Automatic);
        for (int round = 0; round < 30; ++round) {
            for (int user = 0; user < 20; ++user)
                rig.queue->sendPrivateMessage(QStringLiteral("flood%1").arg(user),
                    QStringLiteral("r%1").arg(round), SendQueue::Automatic);
        }
        QCOMPARE(rig.queue->length(), SendQueue::DefaultBound);
        QCOMPARE(rig.queue->laneCount(), 20);
        bool answered = false;
        rig.queue->sendPrivateMessage(QStringLiteral("quiet"), QStringLiteral("hello"),
            SendQueue::Automatic, [&](bool sent) { answered = sent; });
        int taken = 0;
        while (!answered && taken < 100) {
            rig.now += 200;
            rig.queue->drain();
            ++taken;
        }
        QVERIFY2(taken <= 21, qPrintable(QString::number(taken)));
        QCOMPARE(rig.queue->length(), SendQueue::DefaultBound - taken);
        QCOMPARE(int(rig.queue->droppedCount()), 30 * 20 - SendQueue::DefaultBound + 1);
    }

    // Users answered before the wait ("known", sent to at once beforehand), then sends as in
    // lanesTakeTurns, all waiting behind one token: the order they go out in.
    void usersAnsweredBeforeGoFirst_data()
    {
        QTest::addColumn<QString>("known");
        QTest::addColumn<QString>("sends");
        QTest::addColumn<QString>("sent");
        // clang-format off
        QTest::newRow("ahead of the strangers")
            << "reg" << "s1:x1 s2:x2 s3:x3 reg:r1" << "r1 x1 x2 x3";
        QTest::newRow("a second send of theirs as well")
            << "reg" << "s1:x1 s2:x2 s3:x3 reg:r1 reg:r2" << "r1 r2 x1 x2 x3";
        QTest::newRow("in the order they came among themselves")
            << "reg,pat" << "s1:x1 pat:p1 s2:x2 reg:r1 pat:p2" << "p1 r1 p2 x1 x2";
        QTest::newRow("a flooding one waits at the back")
            << "reg" << "s1:x1 s2:x2 reg:r1 reg:r2 reg:r3 reg:r4" << "r1 x1 x2 r2 r3 r4";
        QTest::newRow("a stranger answered during the wait takes turns with the others")
            << "" << "s1:x1 s1:y1 s2:x2 s2:y2" << "x1 x2 y1 y2";
        QTest::newRow("the room takes its turn at the back")
            << "reg" << "#:m1 #:m2 s1:x1 reg:r1" << "m1 r1 x1 m2";
        QTest::newRow("without strangers, plain turns")
            << "reg,pat" << "reg:r1 reg:r2 pat:p1 pat:p2" << "r1 p1 r2 p2";
        // clang-format on
    }
    void usersAnsweredBeforeGoFirst()
    {
        QFETCH(QString, known);
        QFETCH(QString, sends);
        QueueRig rig;
        QVERIFY(rig.isValid());
        rig.queue->setPacing(0, 0);
        for (const QString &user : known.split(QLatin1Char(','), Qt::SkipEmptyParts))
            rig.queue->sendPrivateMessage(user, QStringLiteral("hello"), SendQueue::Automatic);
        rig.queue->setPacing(1, 1);
        rig.queue->sendMessage(QStringLiteral("takes the token"), SendQueue::Automatic);
        QCOMPARE(rig.queue->length(), 0);
        QCOMPARE(QStringList(takeTurns(rig, sends)).join(QLatin1Char(' ')), QString());
        QTEST(m_order.join(QLatin1Char(' ')), "sent");
    }

    // Users are remembered within bounds: a stream of one-off names pushes out the longest
    // quiet of them, never the users the bot has sent something; an hour's quiet forgets
    // anyone.
    void acquaintancesAreBounded()
    {
        Acquaintances users;
        users.setBounds(100, 60 * 60 * 1000);
        QCOMPARE(users.meet(QStringLiteral("Reg"), 0), 1u);
        users.sentTo(QStringLiteral("reg"), 0);
        QCOMPARE(users.meet(QStringLiteral("pat"), 0), 2u);
        for (int i = 0; i < 5000; ++i)
            users.meet(QStringLiteral("s%1").arg(i), i);
        QCOMPARE(users.size(), 101);
        QVERIFY(users.isAcquainted(QStringLiteral("REG")));
        QCOMPARE(users.firstMet(QStringLiteral("reg")), 1u);
        QCOMPARE(users.firstMet(QStringLiteral("pat")), 0u);
        QCOMPARE(users.firstMet(QStringLiteral("s4999")), 5002u);
        QCOMPARE(users.firstMet(QStringLiteral("s4899")), 0u);
        // Meeting again keeps the first meeting; a stranger met again stays longer.
        QCOMPARE(users.meet(QStringLiteral("s4900"), 6000), 4903u);
        for (int i = 0; i < 99; ++i)
            users.meet(QStringLiteral("t%1").arg(i), 6000);
        QCOMPARE(users.firstMet(QStringLiteral("s4900")), 4903u);
        QCOMPARE(users.firstMet(QStringLiteral("s4901")), 0u);
        // Those sent something have a bound of their own.
        for (int i = 0; i < 150; ++i)
            users.sentTo(QStringLiteral("k%1").arg(i), 7000);
        QVERIFY(!users.isAcquainted(QStringLiteral("reg")));
        QVERIFY(users.isAcquainted(QStringLiteral("k149")));
        QCOMPARE(users.size(), 200);
        // An hour after the last, everyone met before is forgotten.
        users.meet(QStringLiteral("late"), 7000 + 60 * 60 * 1000);
        QCOMPARE(users.size(), 1);
        QVERIFY(!users.isAcquainted(QStringLiteral("k149")));
    }

    // Workers logging in under ever new names flood the bot with private messages while a
    // regular, answered before the flood, sends one every few seconds; each message is handled
    // as the bot does (the per-user limit, then an answer), on a simulated clock at the default
    // pace and bound. Every message of the regular is answered within 10 s, none dropped.
    void aRegularIsAnsweredDuringAFloodOfNewNames_data()
    {
        QTest::addColumn<int>("workers");
        QTest::addColumn<int>("perSecond"); // each worker's
        QTest::addColumn<int>("perName"); // messages under one name
        QTest::addColumn<int>("burst"); // at once from new names, 5 s in
        // clang-format off
        QTest::newRow("3 workers at 10 a second, a name each") << 3 << 10 << 1 << 0;
        QTest::newRow("3 workers at 66 a second, 5 under a name") << 3 << 66 << 5 << 0;
        QTest::newRow("20 workers at 10 a second, 3 under a name") << 20 << 10 << 3 << 0;
        QTest::newRow("20 workers at 66 a second, a name each") << 20 << 66 << 1 << 0;
        QTest::newRow("20 workers at 66 a second, 40 under a name") << 20 << 66 << 40 << 0;
        QTest::newRow("one burst of 5,000 new names") << 0 << 0 << 1 << 5000;
        QTest::newRow("a burst of 5,000, then 20 workers at 66") << 20 << 66 << 1 << 5000;
        // clang-format on
    }
    void aRegularIsAnsweredDuringAFloodOfNewNames()
    {
        QFETCH(int, workers);
        QFETCH(int, perSecond);
        QFETCH(int, perName);
        QFETCH(int, burst);
        QueueRig rig;
        QVERIFY(rig.isValid());
        SendQueue &queue = *rig.queue;
        QCOMPARE(queue.rate(), SendQueue::DefaultRate);
        QCOMPARE(queue.bound(), SendQueue::DefaultBound);
        const QString regular = QStringLiteral("regular");

        int names = 0;
        const auto received = [&](const QString &user, const std::function<void(bool)> &done) {
            if (queue.answerAllowed(user))
                queue.sendPrivateMessage(user, QStringLiteral("an answer"), SendQueue::Automatic,
                    [done](bool sent) {
                        if (done)
                            done(sent);
                    });
        };
        std::vector<qint64> waits;
        int regularDropped = 0;
        int asks = 0;
        const auto regularAsks = [&] {
            ++asks;
            const qint64 asked = rig.now;
            received(regular, [&, asked](bool sent) {
                if (sent)
                    waits.push_back(rig.now - asked);
                else
                    ++regularDropped;
            });
        };

        // The conversation begins before the flood.
        constexpr qint64 StepMs = 5;
        constexpr qint64 FloodFromMs = 5000;
        constexpr qint64 EndMs = 125000;
        std::vector<int> workerName(size_t(workers), -1);
        std::vector<int> workerSent(size_t(workers), 0);
        qint64 floodSent = 0;
        for (rig.now = 0; rig.now <= EndMs; rig.now += StepMs) {
            if (rig.now % 3000 == 0)
                regularAsks();
            if (rig.now == FloodFromMs) {
                for (int i = 0; i < burst; ++i)
                    received(QStringLiteral("new%1").arg(names++), {});
            }
            if (rig.now >= FloodFromMs && rig.now < EndMs - 5000) {
                // Each worker's messages due by now, evenly spread.
                const qint64 due = (rig.now - FloodFromMs) * perSecond / 1000;
                for (size_t w = 0; w < workerSent.size(); ++w) {
                    for (; workerSent[w] < due; ++workerSent[w], ++floodSent) {
                        if (workerSent[w] % perName == 0)
                            workerName[w] = names++;
                        received(QStringLiteral("new%1").arg(workerName[w]), {});
                    }
                }
            }
            queue.drain();
        }
        QVERIFY(queue.peakLength() <= SendQueue::DefaultBound);
        QCOMPARE(regularDropped, 0);
        QCOMPARE(int(waits.size()), asks);
        const qint64 longest = *std::max_element(waits.begin(), waits.end());
        QVERIFY2(longest <= 10000,
            qPrintable(QStringLiteral("the regular waited up to %1 ms").arg(longest)));
        // The flood was at work: the queue was full and dropped the new names' answers.
        QCOMPARE(queue.peakLength(), SendQueue::DefaultBound);
        QVERIFY(queue.droppedCount() > 0);
        QVERIFY(floodSent + burst > 0);
        QVERIFY(queue.acquaintances().size() <= 2 * Acquaintances::DefaultBound);
    }

    // Discarded sends are told so, once each; the lanes are gone with them.
    void discardTellsEachSend()
    {
        QueueRig rig;
        QVERIFY(rig.isValid());
        rig.queue->setPacing(1, 1);
        int told = 0;
        int sentTold = 0;
        const auto done = [&](bool sent) {
            ++told;
            sentTold += sent ? 1 : 0;
        };
        for (int i = 0; i < 5; ++i)
            rig.queue->sendPrivateMessage(
                QStringLiteral("u%1").arg(i % 3), QStringLiteral("x"), SendQueue::Automatic, done);
        QCOMPARE(told, 1);
        QCOMPARE(rig.queue->length(), 4);
        rig.sender->ychtClose();
        rig.queue->clear(); // as the bot does on the drop
        QCOMPARE(told, 5);
        QCOMPARE(sentTold, 1);
        QCOMPARE(rig.queue->discardedCount(), 4u);
        QCOMPARE(rig.queue->laneCount(), 0);
    }

    // What waits when the connection drops is discarded; without a connection a send goes to
    // WSock at once, which refuses it with Error.
    void withoutAConnection()
    {
        QueueRig rig;
        QVERIFY(rig.isValid());
        rig.queue->setPacing(1, 1);
        rig.queue->sendMessage(QStringLiteral("one"), SendQueue::Operator);
        rig.queue->sendMessage(QStringLiteral("two"), SendQueue::Operator);
        rig.queue->sendMessage(QStringLiteral("three"), SendQueue::Automatic);
        QCOMPARE(rig.queue->length(), 2);
        rig.sender->ychtClose();
        rig.queue->clear(); // as the bot does on the drop
        QCOMPARE(rig.queue->length(), 0);
        QCOMPARE(rig.queue->discardedCount(), 2u);

        QSignalSpy errors(rig.sender.get(), &WSock::Error);
        rig.now += 60000;
        for (int i = 0; i < 15; ++i)
            rig.queue->sendPrivateMessage(
                QStringLiteral("amy"), QStringLiteral("x"), SendQueue::Automatic);
        QCOMPARE(errors.size(), 15);
        QCOMPARE(errors.constLast().constFirst().toString(), WSock::NotConnectedText);
        QCOMPARE(rig.queue->length(), 0);
        QCOMPARE(rig.queue->sentCount(), 1u);
    }

    // A send WSock refuses for want of a connection is told not sent, and counted as refused,
    // never as sent.
    void aRefusedSendIsToldNotSent()
    {
        QueueRig rig;
        QVERIFY(rig.isValid());
        QStringList told;
        const auto done = [&told](bool sent) { told.append(sent ? "sent" : "not sent"); };
        rig.queue->sendPrivateMessage(
            QStringLiteral("amy"), QStringLiteral("one"), SendQueue::Automatic, done);
        rig.sender->ychtClose();
        QSignalSpy errors(rig.sender.get(), &WSock::Error);
        rig.queue->sendPrivateMessage(
            QStringLiteral("amy"), QStringLiteral("two"), SendQueue::Automatic, done);
        rig.queue->sendPrivateMessage(
            QStringLiteral("amy"), QStringLiteral("three"), SendQueue::Operator, done);
        QCOMPARE(told, (QStringList { "sent", "not sent", "not sent" }));
        QCOMPARE(
            spyStrings(errors), (QStringList { WSock::NotConnectedText, WSock::NotConnectedText }));
        QCOMPARE(rig.queue->sentCount(), 1u);
        QCOMPARE(rig.queue->refusedCount(), 2u);
        QCOMPARE(rig.queue->droppedCount(), 0u);
        // Nothing went out to amy, so she is no acquaintance of the bot's.
        QCOMPARE(rig.queue->length(), 0);
    }

    // The chat server sends a private message and closes the connection at once: the bot
    // handles the message as the connection reports its close, and the reply is refused. The
    // chat log shows the message alone, without "Bot Replied", and the queue counts the reply
    // as refused, not sent.
    void aReplyRefusedAsTheConnectionClosesIsNotLoggedAsSent()
    {
        StoreAndData store;
        QVERIFY(store.isValid());
        modDatabase::clearTrainingTable();
        ScriptedPeer peer;
        BotRig rig;
        BotController &bot = rig.bot;
        bot.YCht()->setServer_Login(peer.loginServer());
        bot.YCht()->setServer_Chat(peer.chatServer());
        QSignalSpy connected(bot.YCht(), &WSock::Connected);
        bot.login(QStringLiteral("natbot"), QStringLiteral("secret"));
        QVERIFY(connected.wait(10000));
        QTRY_COMPARE_WITH_TIMEOUT(peer.packets.size(), 2, 10000); // the login and the join
        bot.StartStop();
        QVERIFY(bot.BotRunning());
        const SendQueue &queue = bot.sendQueue();
        const quint64 sentBefore = queue.sentCount();
        const qsizetype piecesBefore = bot.chatLog()->pieces().size();

        // The length field promises more than comes: the message is held for its rest and
        // handed on when the close shows that nothing more comes.
        QByteArray pm = Ycht::BuildPacket(Ycht::TypePrivateMessage,
            "amy" + Ycht::FieldSeparator + "natbot" + Ycht::FieldSeparator + "hello there");
        pm[14] = '\x10';
        QSignalSpy lines(bot.board(), &StatusBoard::statusLineChanged);
        connected.clear();
        peer.sendChat(pm);
        peer.chatConn->disconnectFromHost();
        QVERIFY(connected.wait(10000));
        QCOMPARE(connected.constFirst().constFirst().toBool(), false);

        QVERIFY2(spyStrings(lines).contains(QStringLiteral("Received PM from amy")),
            qPrintable(spyStrings(lines).join(QLatin1Char('|'))));
        QVERIFY(spyStrings(lines).contains(WSock::NotConnectedText));
        QStringList texts;
        for (const ChatPiece &p : bot.chatLog()->pieces().mid(piecesBefore))
            texts.append(p.text);
        QCOMPARE(texts, (QStringList { "PM From amy : ", "hello there\r\n" }));
        QCOMPARE(queue.sentCount(), sentBefore);
        QCOMPARE(queue.refusedCount(), 1u);
        // The peer heard nothing after the join.
        QCOMPARE(peer.packets.size(), 2);
    }

    // The pace and the limit from the store, each key read alone; absent or unreadable keeps
    // the default. Given from outside, they win.
    void pacingSettings_data()
    {
        QTest::addColumn<Settings>("stored");
        QTest::addColumn<bool>("given");
        QTest::addColumn<QString>("expected"); // "rate burst limit"
        // clang-format off
        QTest::newRow("nothing stored") << Settings() << false << "5 10 30";
        QTest::newRow("built-in settings only") << Settings { { "General/Speed", "5" } } << false
                                                << "5 10 30";
        QTest::newRow("all three")
            << Settings { { "General/SendRate", "8" }, { "General/SendBurst", "3" },
                   { "General/PMLimit", "12" } }
            << false << "8 3 12";
        QTest::newRow("0 turns each off")
            << Settings { { "General/SendRate", "0" }, { "General/SendBurst", "0" },
                   { "General/PMLimit", "0" } }
            << false << "0 0 0";
        QTest::newRow("unreadable keys keep the defaults")
            << Settings { { "General/SendRate", "fast" }, { "General/SendBurst", "-4" },
                   { "General/PMLimit", "" } }
            << false << "5 10 30";
        QTest::newRow("given from outside")
            << Settings { { "General/SendRate", "8" }, { "General/PMLimit", "12" } } << true
            << "0 0 0";
        // clang-format on
    }
    void pacingSettings()
    {
        QFETCH(Settings, stored);
        QFETCH(bool, given);
        StoreAndData store;
        QVERIFY(store.isValid());
        storeKeys(stored);
        BotRig rig;
        if (given)
            rig.bot.keeper()->setPacing(0, 0, 0);
        rig.bot.startUp();
        const SendQueue &queue = rig.bot.sendQueue();
        QTEST(QStringLiteral("%1 %2 %3").arg(queue.rate()).arg(queue.burst()).arg(queue.pmLimit()),
            "expected");
    }

    // Past the limit a user's message still shows its status line but gets no answer, no
    // chat log lines and no unanswered entry; others are answered still.
    void replyEngineKeepsTheLimitPerUser()
    {
        StoreAndData store;
        QVERIFY(store.isValid());
        BotRig rig;
        rig.holdSendPM();
        BotController &bot = rig.bot;
        // Logged in to a scripted server, so that the answers go out.
        ScriptedPeer peer;
        bot.YCht()->setServer_Login(peer.loginServer());
        bot.YCht()->setServer_Chat(peer.chatServer());
        QSignalSpy connected(bot.YCht(), &WSock::Connected);
        bot.login(QStringLiteral("natbot"), QStringLiteral("secret"));
        QVERIFY(connected.wait(10000));
        bot.keeper()->setPacing(0, 0, 3);
        bot.SelectMode(BotController::ConversationMode);
        bot.StartStop();
        for (int i = 0; i < 3; ++i)
            bot.ycht_ReceivedPrivateMessage(QStringLiteral("bob"), QStringLiteral("hi"));
        const qsizetype pieces = bot.chatLog()->pieces().size();
        QCOMPARE(modDatabase::ReadUnanswered().size(), 3);

        QSignalSpy lines(bot.board(), &StatusBoard::statusLineChanged);
        bot.ycht_ReceivedPrivateMessage(QStringLiteral("Bob"), QStringLiteral("hi"));
        QCOMPARE(spyStrings(lines), QStringList { "Received PM from Bob" });
        QCOMPARE(bot.chatLog()->pieces().size(), pieces);
        QCOMPARE(modDatabase::ReadUnanswered().size(), 3);
        QCOMPARE(bot.sendQueue().unansweredCount(), 1u);

        bot.ycht_ReceivedPrivateMessage(QStringLiteral("amy"), QStringLiteral("hi"));
        QCOMPARE(bot.chatLog()->pieces().size(), pieces + 4);
        rig.now += 20000;
        bot.ycht_ReceivedPrivateMessage(QStringLiteral("bob"), QStringLiteral("hi"));
        QCOMPARE(bot.chatLog()->pieces().size(), pieces + 8);
        QCOMPARE(bot.sendQueue().unansweredCount(), 1u);
    }

    // A thousand private messages in a second from four clients at a server that drops
    // floods: the bot answers at its pace, keeps its queue within the bound and is never
    // taken for a flooder.
    void floodOfPrivateMessages()
    {
        StoreAndData store;
        QVERIFY(store.isValid());
        modDatabase::clearTrainingTable();
        ServerSettings settings = testSettings();
        settings.floodLimit = 20;
        auto server = startServer(settings);
        QVERIFY(server);

        // The bot on the real clock.
        BotEnvironment environment;
        environment.randomSeed = BotRig::Seed;
        BotController bot(environment);
        constexpr int Rate = 5;
        constexpr int Burst = 10;
        constexpr int Bound = 20;
        bot.keeper()->setPacing(Rate, Burst, 10);
        bot.sendQueue().setBound(Bound);
        QVERIFY(botJoined(bot, *server));
        QVERIFY(bot.BotRunning());
        QSignalSpy botErrors(bot.YCht(), &WSock::Error);
        QSignalSpy botConnected(bot.YCht(), &WSock::Connected);
        const quint64 sentBefore = bot.sendQueue().sentCount();

        QElapsedTimer clock;
        clock.start();
        std::vector<std::unique_ptr<WSock>> flooders;
        std::vector<qint64> replies;
        for (int i = 0; i < 4; ++i) {
            flooders.push_back(loggedIn(*server, QStringLiteral("flood%1").arg(i)));
            QVERIFY(flooders.back());
            connect(flooders.back().get(), &WSock::ReceivedPrivateMessage, this,
                [&](const QString &strUser) {
                    if (strUser == QLatin1String("natbot"))
                        replies.push_back(clock.elapsed());
                });
        }
        // Twenty-five rounds of forty, every 40 ms.
        for (int round = 0; round < 25; ++round) {
            for (const auto &flooder : flooders) {
                for (int i = 0; i < 10; ++i)
                    flooder->ychtSendPrivateMessage(
                        QStringLiteral("natbot"), QStringLiteral("flood %1 %2").arg(round).arg(i));
            }
            QTest::qWait(40);
        }

        // Everything the bot took on is sent, and nothing more comes.
        QTRY_VERIFY_WITH_TIMEOUT(bot.sendQueue().length() == 0, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(
            quint64(replies.size()), bot.sendQueue().sentCount() - sentBefore, 10000);

        QVERIFY(bot.isConnected());
        QVERIFY(botConnected.isEmpty());
        QVERIFY2(botErrors.isEmpty(), qPrintable(spyStrings(botErrors).join(QLatin1Char('|'))));
        QVERIFY(server->isOnline(QStringLiteral("natbot")));
        QVERIFY(bot.sendQueue().peakLength() <= Bound);
        QVERIFY(bot.sendQueue().droppedCount() > 0);
        QVERIFY(bot.sendQueue().unansweredCount() > 0);
        // Four users, ten answers each at most.
        QVERIFY(replies.size() <= 40);
        QVERIFY(replies.size() >= Burst);

        // No stretch of replies came faster than the pace allows: the burst, then the rate.
        // Arrivals may bunch a little behind a busy loop; one packet of slack for that.
        for (size_t i = 0; i < replies.size(); ++i) {
            for (size_t j = i; j < replies.size(); ++j) {
                const double allowed = Burst + Rate * (replies[j] - replies[i]) / 1000.0 + 1;
                QVERIFY2(double(j - i + 1) <= allowed,
                    qPrintable(QStringLiteral("%1 replies within %2 ms")
                                   .arg(j - i + 1)
                                   .arg(replies[j] - replies[i])));
            }
        }
    }

    // Twenty strangers at 16 private messages a second each, within the server's flood rule
    // and at the bot's default pace and limits, while a quiet user sends one: the quiet user
    // is answered within a few seconds. The chat log shows "Bot Replied" for each reply that
    // went out and for nothing else; a dropped or discarded reply leaves the message alone.
    void aQuietUserIsAnsweredDuringAFlood()
    {
        StoreAndData store;
        QVERIFY(store.isValid());
        modDatabase::clearTrainingTable();
        auto server = startServer();
        QVERIFY(server);

        BotEnvironment environment;
        environment.randomSeed = BotRig::Seed;
        BotController bot(environment);
        QVERIFY(botJoined(bot, *server));
        QVERIFY(bot.BotRunning());
        const SendQueue &queue = bot.sendQueue();
        QCOMPARE(queue.rate(), SendQueue::DefaultRate);
        QCOMPARE(queue.pmLimit(), SendQueue::DefaultPMLimit);
        const quint64 sentBefore = queue.sentCount();
        const qsizetype piecesBefore = bot.chatLog()->pieces().size();

        std::vector<std::unique_ptr<WSock>> strangers;
        for (int i = 0; i < 20; ++i) {
            strangers.push_back(loggedIn(*server, QStringLiteral("stranger%1").arg(i)));
            QVERIFY(strangers.back());
        }
        auto quiet = loggedIn(*server, QStringLiteral("quiet"));
        QVERIFY(quiet);
        QSignalSpy quietHeard(quiet.get(), &WSock::ReceivedPrivateMessage);

        QElapsedTimer clock;
        clock.start();
        int round = 0;
        QTimer flood;
        flood.setInterval(250);
        connect(&flood, &QTimer::timeout, this, [&] {
            ++round;
            for (const auto &stranger : strangers) {
                for (int i = 0; i < 4; ++i)
                    stranger->ychtSendPrivateMessage(
                        QStringLiteral("natbot"), QStringLiteral("flood %1 %2").arg(round).arg(i));
            }
        });
        flood.start();
        // Two seconds in, the queue is full of the strangers' answers.
        QTest::qWait(2000);
        QVERIFY(queue.length() > 100);
        const qint64 asked = clock.elapsed();
        quiet->ychtSendPrivateMessage(QStringLiteral("natbot"), QStringLiteral("hello there"));
        QVERIFY(quietHeard.wait(15000));
        const qint64 waited = clock.elapsed() - asked;
        flood.stop();
        QCOMPARE(quietHeard.constFirst().at(0).toString(), QStringLiteral("natbot"));
        // One turn of 21 lanes at five a second is 4.2 s; room for a loaded machine. A queue
        // that serves in arrival order keeps the quiet user waiting for its whole length (40 s).
        QVERIFY2(waited < 10000, qPrintable(QStringLiteral("answered after %1 ms").arg(waited)));
        QVERIFY(queue.droppedCount() > 0);

        // What still waits goes with the connection.
        bot.YCht()->ychtClose();
        QCOMPARE(queue.length(), 0);
        int received = 0;
        int replied = 0;
        bool quietReplied = false;
        const QList<ChatPiece> pieces = bot.chatLog()->pieces().mid(piecesBefore);
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (pieces.at(i).text.startsWith(QLatin1String("PM From ")))
                ++received;
            if (pieces.at(i).text == QLatin1String("Bot Replied : ")) {
                ++replied;
                quietReplied = quietReplied
                    || pieces.at(i - 2).text == QLatin1String("PM From quiet : ");
            }
        }
        QVERIFY(quietReplied);
        QCOMPARE(quint64(replied), queue.sentCount() - sentBefore);
        QCOMPARE(quint64(received),
            quint64(replied) + queue.droppedCount() + queue.discardedCount());
    }

    // Over the bundled server, at the bot's default pace and bound: a regular who has talked
    // with the bot asks while 300 new names each send one private message at once and 300 more
    // follow at 60 a second; the regular is answered within 10 s, its answer never dropped.
    void aRegularIsAnsweredDuringABurstOfNewNamesOverTheServer()
    {
        StoreAndData store;
        QVERIFY(store.isValid());
        modDatabase::clearTrainingTable();
        ServerSettings settings = testSettings();
        settings.maxPerAddress = 1000;
        auto server = startServer(settings);
        QVERIFY(server);

        BotEnvironment environment;
        environment.randomSeed = BotRig::Seed;
        BotController bot(environment);
        QVERIFY(botJoined(bot, *server));
        QVERIFY(bot.BotRunning());
        const SendQueue &queue = bot.sendQueue();
        QCOMPARE(queue.rate(), SendQueue::DefaultRate);
        QCOMPARE(queue.bound(), SendQueue::DefaultBound);

        auto regular = loggedIn(*server, QStringLiteral("regular"));
        QVERIFY(regular);
        QSignalSpy regularHeard(regular.get(), &WSock::ReceivedPrivateMessage);
        regular->ychtSendPrivateMessage(QStringLiteral("natbot"), QStringLiteral("hello"));
        QVERIFY(regularHeard.wait(10000));

        constexpr int Names = 600;
        std::vector<std::unique_ptr<WSock>> strangers;
        int online = 0;
        for (int i = 0; i < Names; ++i) {
            strangers.push_back(newClient(*server, QStringLiteral("new%1").arg(i)));
            connect(strangers.back().get(), &WSock::Connected, this,
                [&online](bool up) { online += up ? 1 : 0; });
            strangers.back()->ychtConnect();
        }
        QTRY_COMPARE_WITH_TIMEOUT(online, Names, 60000);

        const quint64 droppedBefore = queue.droppedCount();
        for (int i = 0; i < Names / 2; ++i)
            strangers[size_t(i)]->ychtSendPrivateMessage(
                QStringLiteral("natbot"), QStringLiteral("hi"));
        QTRY_VERIFY_WITH_TIMEOUT(queue.length() == SendQueue::DefaultBound, 10000);
        QElapsedTimer clock;
        clock.start();
        regularHeard.clear();
        regular->ychtSendPrivateMessage(QStringLiteral("natbot"), QStringLiteral("still there?"));
        int next = Names / 2;
        QTimer flood;
        connect(&flood, &QTimer::timeout, this, [&] {
            for (int i = 0; i < 3 && next < Names; ++i, ++next)
                strangers[size_t(next)]->ychtSendPrivateMessage(
                    QStringLiteral("natbot"), QStringLiteral("hi"));
        });
        flood.start(50);
        QVERIFY(regularHeard.wait(15000));
        const qint64 waited = clock.elapsed();
        QVERIFY2(waited < 10000, qPrintable(QStringLiteral("answered after %1 ms").arg(waited)));
        QTRY_COMPARE_WITH_TIMEOUT(next, Names, 20000);
        flood.stop();
        QVERIFY(roundTrip(strangers.back().get(), QStringLiteral("new%1").arg(Names - 1)));
        // The queue was full and the new names lost their answers, the regular none.
        QVERIFY(queue.droppedCount() - droppedBefore >= quint64(Names / 2));
        QCOMPARE(regularHeard.size(), 1);
        QCOMPARE(queue.peakLength(), SendQueue::DefaultBound);
    }

private:
    QStringList roomTexts;
    QStringList m_order;

    // Submits sends as "recipient:text" (automatic; "#" is the room), then drains them one a
    // second; m_order is what went out, in order. Returns the texts told dropped.
    QStringList takeTurns(QueueRig &rig, const QString &sends)
    {
        QStringList sent;
        QStringList dropped;
        QStringList room;
        for (const QString &send : sends.split(QLatin1Char(' '))) {
            const QString to = send.section(QLatin1Char(':'), 0, 0);
            const QString text = send.section(QLatin1Char(':'), 1, 1);
            if (to == QLatin1String("#")) {
                rig.queue->sendMessage(text, SendQueue::Automatic);
                room.append(text);
                continue;
            }
            rig.queue->sendPrivateMessage(to, text, SendQueue::Automatic,
                [&sent, &dropped, text](bool isSent) { (isSent ? sent : dropped).append(text); });
        }
        m_order.clear();
        while (rig.queue->length() > 0) {
            const qsizetype before = sent.size();
            rig.now += 1000;
            rig.queue->drain();
            m_order.append(sent.size() > before ? sent.constLast() : room.takeFirst());
        }
        return dropped;
    }
};

QTEST_GUILESS_MAIN(tst_SendQueue)
#include "tst_sendqueue.moc"
