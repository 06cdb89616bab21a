/*
 * Tests Timer against a clock and a tick source that are both moved by hand. Rig gives the timer a
 * lambda returning `now` and a ManualTicks that only notes start and stop, and runChecks advances
 * `now` in one-second steps, emitting tick only while the timer has started the ticks. The rows
 * encode the expected rule: a firing happens at the first check on which a whole interval, counted
 * in minutes from the enable time or the previous firing, has passed. The last test uses the
 * default constructor to show that a real timer delivers Elapsed.
 */
#include "timer/timer.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Never ticks on its own; period() keeps the milliseconds start() was given so a test can check
// for the one-second request.
class ManualTicks : public TimerTicks
{
public:
    using TimerTicks::TimerTicks;
    void start(int milliseconds) override
    {
        m_active = true;
        m_period = milliseconds;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    int period() const { return m_period; }

private:
    bool m_active = false;
    int m_period = 0;
};

// A timer on a hand-moved clock whose one-second checks fire only while it runs.
struct Rig
{
    qint64 now = 0;
    ManualTicks *ticks = new ManualTicks;
    // Declared after now and ticks, so both already exist when the timer is built.
    Timer timer { [this] { return now; }, ticks };
    QSignalSpy elapsed { &timer, &Timer::Elapsed };
    QList<qint64> firedAt;

    Rig()
    {
        // Records the clock value at each Elapsed, giving the firing times the tests compare.
        QObject::connect(&timer, &Timer::Elapsed, &timer, [this] { firedAt.append(now); });
    }

    // Checks every second, the first one `phase` ms after the current time, until `until`.
    void runChecks(qint64 until, qint64 phase = 1000)
    {
        // For example, now 0, phase 300 and until 180300 give checks at 300, 1300, 2300 and so on
        // up to 180300.
        for (qint64 at = now + phase; at <= until; at += 1000) {
            now = at;
            // Once the timer stops the ticks, later checks emit nothing.
            if (ticks->isActive())
                Q_EMIT ticks->tick();
        }
    }
};

} // namespace

class tst_Timer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newTimerIsOffWithIntervalZero()
    {
        Rig rig;
        QCOMPARE(rig.timer.Enabled(), false);
        QCOMPARE(rig.timer.Interval(), 0.0f);
        rig.runChecks(5000);
        QCOMPARE(rig.elapsed.count(), 0);
    }

    void enablingStartsTheOneSecondCheck()
    {
        Rig rig;
        rig.timer.setEnabled(true);
        QVERIFY(rig.timer.Enabled());
        QCOMPARE(rig.ticks->period(), 1000);
        rig.timer.setEnabled(false);
        QVERIFY(!rig.timer.Enabled());
    }

    void intervalReadsBack_data()
    {
        QTest::addColumn<float>("minutes");
        QTest::newRow("5") << 5.0f;
        QTest::newRow("0.5") << 0.5f;
        QTest::newRow("0.1") << 0.1f;
        QTest::newRow("0") << 0.0f;
        QTest::newRow("1440") << 1440.0f;
    }
    void intervalReadsBack()
    {
        QFETCH(float, minutes);
        Rig rig;
        rig.timer.setInterval(minutes);
        QCOMPARE(rig.timer.Interval(), minutes);
        QVERIFY(!rig.timer.Enabled());
    }

    void firesEveryInterval_data()
    {
        QTest::addColumn<float>("minutes");
        QTest::addColumn<qint64>("enabledAt");
        QTest::addColumn<qint64>("firstCheckAt");
        QTest::addColumn<QList<qint64>>("firedAt");
        QTest::newRow("one minute, checks on the second")
            << 1.0f << qint64(0) << qint64(1000) << QList<qint64> { 60000, 120000, 180000 };
        // Switched on 0.3 s before a check: a whole minute has passed only at the check at 60.7 s.
        QTest::newRow("one minute, checks out of step")
            << 1.0f << qint64(0) << qint64(300) << QList<qint64> { 60300, 120300, 180300 };
        QTest::newRow("half a minute")
            << 0.5f << qint64(0) << qint64(1000) << QList<qint64> { 30000, 60000, 90000 };
        // 0.1 minutes is 6000 ms, so firings fall on every sixth check.
        QTest::newRow("a tenth of a minute is six seconds")
            << 0.1f << qint64(0) << qint64(1000) << QList<qint64> { 6000, 12000, 18000 };
        QTest::newRow("zero fires at every check")
            << 0.0f << qint64(0) << qint64(1000) << QList<qint64> { 1000, 2000, 3000 };
        QTest::newRow("negative fires at every check")
            << -2.0f << qint64(0) << qint64(1000) << QList<qint64> { 1000, 2000, 3000 };
        // 0.025 minutes is 1500 ms: the first check past it is at 2000, the next period ends at
        // 3500, and the check at 4000 fires.
        QTest::newRow("a fraction of a second waits for the next whole second")
            << 0.025f << qint64(0) << qint64(1000) << QList<qint64> { 2000, 4000, 6000 };
    }
    void firesEveryInterval()
    {
        QFETCH(float, minutes);
        QFETCH(qint64, enabledAt);
        QFETCH(qint64, firstCheckAt);
        QFETCH(QList<qint64>, firedAt);
        Rig rig;
        rig.now = enabledAt;
        rig.timer.setInterval(minutes);
        rig.timer.setEnabled(true);
        // The phase is the gap from enabling to the first check; checks stop at the last expected
        // firing.
        rig.runChecks(firedAt.last(), firstCheckAt - enabledAt);
        QCOMPARE(rig.firedAt, firedAt);
    }

    void periodIsIntervalPlusUpToOneSecond()
    {
        // Checks that come a little late: each period counts from the check that fired.
        Rig rig;
        rig.timer.setInterval(1);
        rig.timer.setEnabled(true);
        // Lateness added to each whole second, used in turn: the checks come at 1000, 2999, 3001,
        // 4700 and so on.
        const qint64 lateness[] = { 0, 999, 1, 700, 400, 999 };
        int i = 0;
        for (qint64 second = 1; rig.firedAt.size() < 4; ++second) {
            rig.now = second * 1000 + lateness[i++ % std::size(lateness)];
            Q_EMIT rig.ticks->tick();
        }
        for (int k = 1; k < rig.firedAt.size(); ++k) {
            const qint64 period = rig.firedAt[k] - rig.firedAt[k - 1];
            // A period is never shorter than the minute and at most one second longer, because a
            // firing waits for the next check.
            QVERIFY2(period >= 60000 && period <= 61000, qPrintable(QString::number(period)));
        }
        QVERIFY(rig.firedAt.first() >= 60000 && rig.firedAt.first() <= 61000);
    }

    void writingEnabledRestartsTheInterval()
    {
        Rig rig;
        rig.timer.setInterval(1);
        rig.timer.setEnabled(true);
        rig.runChecks(40000);
        // Enabling again at 40000 restarts the count: nothing fires at 60000, and the next firing
        // is 60000 after 40000.
        rig.timer.setEnabled(true);
        rig.runChecks(100000);
        QCOMPARE(rig.firedAt, QList<qint64> { 100000 });
    }

    void writingIntervalKeepsTheStartTime()
    {
        Rig rig;
        rig.timer.setInterval(1);
        rig.timer.setEnabled(true);
        rig.runChecks(40000);
        // Half a minute counted from the original start at 0 has already passed, so the next
        // check, at 41000, fires.
        rig.timer.setInterval(0.5f);
        QVERIFY(rig.timer.Enabled());
        rig.runChecks(41000);
        QCOMPARE(rig.firedAt, QList<qint64> { 41000 });
    }

    void disablingStopsTheEvents()
    {
        Rig rig;
        rig.timer.setInterval(0);
        rig.timer.setEnabled(true);
        rig.runChecks(2000);
        rig.timer.setEnabled(false);
        rig.runChecks(10000);
        // With interval zero the checks at 1000 and 2000 each fire; none fire after disabling.
        QCOMPARE(rig.elapsed.count(), 2);
    }

    void handlerMayStopTheTimer()
    {
        Rig rig;
        rig.timer.setInterval(0);
        // The handler turns the timer off from inside Elapsed, so later checks must not fire.
        connect(&rig.timer, &Timer::Elapsed, &rig.timer, [&rig] { rig.timer.setEnabled(false); });
        rig.timer.setEnabled(true);
        rig.runChecks(5000);
        QCOMPARE(rig.elapsed.count(), 1);
        QVERIFY(!rig.timer.Enabled());
    }

    // The default constructor uses the real clock and ticks; interval zero fires at the first real
    // check.
    void runsOnThePlatformTimer()
    {
        Timer timer;
        QSignalSpy elapsed(&timer, &Timer::Elapsed);
        timer.setInterval(0);
        timer.setEnabled(true);
        QVERIFY(elapsed.wait(5000));
    }
};

QTEST_GUILESS_MAIN(tst_Timer)
#include "tst_timer.moc"
