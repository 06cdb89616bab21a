/*
 * Tests BotActivity's hourly counting against a clock that ActivityRig moves by hand. Each count
 * goes into the hour holding its moment. hours() returns the last 24 hours, oldest first, while
 * total, trainedShare and totalsLine cover every count ever made.
 */
#include "bot/botactivity.h"

#include <QSignalSpy>
#include <QTest>

namespace {

using Kind = BotActivity::Kind;

// The counts of one hour as "training default limit posts autoIMs".
QString countsOf(const BotActivity::Hour &hour)
{
    QStringList out;
    for (quint64 n : hour.counts)
        out.append(QString::number(n));
    return out.join(QLatin1Char(' '));
}

struct ActivityRig
{
    QDateTime now { QDate(2026, 3, 14), QTime(13, 58, 0) };
    // BotActivity reads time only through this function, so changing now moves its clock.
    BotActivity activity { [this] { return now; } };

    void count(Kind kind, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            activity.count(kind);
    }
};

} // namespace

class tst_BotActivity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A session across an hour boundary: each count lands in the hour of its moment.
    void countsByTheHour()
    {
        ActivityRig rig;
        QSignalSpy changed(&rig.activity, &BotActivity::changed);
        rig.count(BotActivity::AnsweredFromTraining, 2);
        rig.count(BotActivity::AnsweredWithDefault);
        rig.now = rig.now.addSecs(119); // 13:59:59
        rig.count(BotActivity::RoomPost);
        rig.now = rig.now.addSecs(1); // 14:00:00
        rig.count(BotActivity::AutoIM, 2);
        rig.count(BotActivity::OverLimit);
        rig.now = rig.now.addSecs(1799); // 14:29:59
        rig.count(BotActivity::AnsweredFromTraining);
        // changed fires once per count: 2 + 1 + 1 + 2 + 1 + 1 = 8.
        QCOMPARE(changed.size(), 8);

        const QList<BotActivity::Hour> hours = rig.activity.hours();
        QCOMPARE(hours.size(), 24);
        QCOMPARE(hours.constLast().start, QDateTime(QDate(2026, 3, 14), QTime(14, 0)));
        // The 24 hours end with the hour holding now (14:00) and start 23 hours earlier, at 15:00
        // the previous day.
        QCOMPARE(hours.constFirst().start, QDateTime(QDate(2026, 3, 13), QTime(15, 0)));
        QCOMPARE(countsOf(hours.at(23)), "1 0 1 0 2");
        QCOMPARE(countsOf(hours.at(22)), "2 1 0 1 0");
        for (int i = 0; i < 22; ++i)
            QCOMPARE(countsOf(hours.at(i)), "0 0 0 0 0");

        QCOMPARE(rig.activity.total(BotActivity::AnsweredFromTraining), 3u);
        QCOMPARE(rig.activity.total(BotActivity::AutoIM), 2u);
        // Training answers over all answered PMs, 3 / (3 + 1) = 0.75. Over-limit PMs, room posts
        // and automatic PMs are not in the denominator.
        QCOMPARE(rig.activity.trainedShare(), 0.75);
        QCOMPARE(rig.activity.totalsLine(),
            "PMs from training 3, PMs with the default response 1, PMs over the limit 1, "
            "room posts 1, automatic PMs 2; 75% answered from training");
    }

    // Hours older than a day leave the chart, not the totals; a slot used again a day later
    // starts from nothing.
    void aDayLater()
    {
        ActivityRig rig;
        rig.count(BotActivity::RoomPost, 3); // 13:58
        rig.now = rig.now.addSecs(3600); // 14:58
        rig.count(BotActivity::RoomPost);
        rig.now = rig.now.addSecs(23 * 3600); // 13:58 the next day
        // At 13:58 the next day, the first hour shown is 14:00 of the previous day, holding the
        // single room post. The three from 13:58 have left the chart.
        QCOMPARE(countsOf(rig.activity.hours().constFirst()), "0 0 0 1 0");
        rig.count(BotActivity::AutoIM);
        QList<BotActivity::Hour> hours = rig.activity.hours();
        QCOMPARE(countsOf(hours.constLast()), "0 0 0 0 1");
        QCOMPARE(countsOf(hours.constFirst()), "0 0 0 1 0");
        rig.now = rig.now.addSecs(3600);
        hours = rig.activity.hours();
        // An hour later that slot has aged out too, and the AutoIM counted at 13:58 now sits
        // second to last.
        QCOMPARE(countsOf(hours.constFirst()), "0 0 0 0 0");
        QCOMPARE(countsOf(hours.at(22)), "0 0 0 0 1");
        QCOMPARE(rig.activity.total(BotActivity::RoomPost), 4u);
    }

    void acrossMidnight()
    {
        ActivityRig rig;
        rig.now = QDateTime(QDate(2026, 3, 14), QTime(23, 30));
        rig.count(BotActivity::AnsweredWithDefault);
        rig.now = QDateTime(QDate(2026, 3, 15), QTime(0, 10));
        rig.count(BotActivity::AnsweredWithDefault, 2);
        const QList<BotActivity::Hour> hours = rig.activity.hours();
        QCOMPARE(hours.at(22).start, QDateTime(QDate(2026, 3, 14), QTime(23, 0)));
        QCOMPARE(countsOf(hours.at(22)), "0 1 0 0 0");
        QCOMPARE(countsOf(hours.at(23)), "0 2 0 0 0");
        // 0 when PMs were answered but none from training.
        QCOMPARE(rig.activity.trainedShare(), 0.0);
    }

    void nothingYet()
    {
        ActivityRig rig;
        // -1 means no PM has been answered yet; an over-limit count alone does not change that.
        QCOMPARE(rig.activity.trainedShare(), -1.0);
        QCOMPARE(rig.activity.totalsLine(),
            "PMs from training 0, PMs with the default response 0, PMs over the limit 0, "
            "room posts 0, automatic PMs 0; no PM answered yet");
        rig.count(BotActivity::OverLimit);
        QCOMPARE(rig.activity.trainedShare(), -1.0);
    }
};

QTEST_GUILESS_MAIN(tst_BotActivity)
#include "tst_botactivity.moc"
