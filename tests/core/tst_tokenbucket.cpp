/*
 * Drives the token bucket with explicit millisecond times instead of a clock, so refill, the burst
 * cap, waits and the off state can be checked exactly. The constructor and configure take the rate
 * per second, the burst and the starting time. take spends one token at a given time, while
 * available and msUntilToken only report. A rate of 0 turns the bucket off.
 */
#include "core/tokenbucket.h"

#include <QTest>

#include <limits>

class tst_TokenBucket : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Steps as "time:takes": at that time, how many tokens can be taken one after the other.
    void bucket_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("burst");
        QTest::addColumn<QString>("steps");
        // clang-format off
        QTest::newRow("5 a second, burst of 10")
            << 5 << 10 << "0:10 199:0 200:1 399:0 1400:6 2000:3";
        QTest::newRow("refill stops at the burst") << 5 << 10 << "0:10 60000:10 60200:1";
        // A gap of about a century in milliseconds must still refill only up to the burst.
        QTest::newRow("a clock that jumps a century") << 1000000 << 10 << "0:10 3155760000000:10";
        // At 300 one token is whole and 100 ms carry over. At 1000, that 100 plus 700 more make
        // 800 ms, which is 4 tokens.
        QTest::newRow("parts of a token carry over") << 5 << 10 << "0:10 300:1 1000:4";
        // A burst of 0 behaves as a burst of one.
        QTest::newRow("burst 0 sends one at a time") << 5 << 0 << "0:1 100:0 200:1 5000:1";
        // A token takes 50 ms. At 150, the 100 ms since the last take would give two, but the
        // burst of 1 caps it at one.
        QTest::newRow("20 a second") << 20 << 1 << "0:1 49:0 50:1 150:1";
        QTest::newRow("0 is off") << 0 << 10 << "0:1000 1:1000";
        QTest::newRow("off, whatever the burst") << 0 << 0 << "0:1000";
        // clang-format on
    }
    void bucket()
    {
        QFETCH(int, rate);
        QFETCH(int, burst);
        QFETCH(QString, steps);
        TokenBucket bucket;
        bucket.configure(rate, burst, 0);
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            const qint64 at = step.section(QLatin1Char(':'), 0, 0).toLongLong();
            const int expected = step.section(QLatin1Char(':'), 1, 1).toInt();
            int taken = 0;
            // The cap of 1000 ends the loop when the bucket is off and never refuses.
            while (taken < 1000 && bucket.take(at))
                ++taken;
            QVERIFY2(taken == expected,
                qPrintable(QStringLiteral("at %1 ms: %2 taken").arg(at).arg(taken)));
        }
    }

    void bucketTellsTheWait()
    {
        TokenBucket bucket;
        bucket.configure(5, 2, 1000);
        QCOMPARE(bucket.msUntilToken(1000), 0);
        QVERIFY(bucket.take(1000) && bucket.take(1000));
        QCOMPARE(bucket.msUntilToken(1000), 200);
        QCOMPARE(bucket.msUntilToken(1150), 50);
        QCOMPARE(bucket.msUntilToken(1200), 0);
        bucket.configure(3, 1, 0);
        QVERIFY(bucket.take(0));
        // 1000/3 is 333.3 ms, rounded up so that the reported wait always ends with a whole token.
        QCOMPARE(bucket.msUntilToken(0), 334); // rounded up: a token is whole only then
        QVERIFY(!bucket.take(333));
        QVERIFY(bucket.take(334));
    }

    void aFloodIsCutToTheRate()
    {
        TokenBucket bucket(20, 60, 1000);
        int passed = 0;
        for (int i = 0; i < 200; ++i)
            passed += bucket.take(1000) ? 1 : 0;
        QCOMPARE(passed, 60);
        // One second later, one second's worth.
        passed = 0;
        for (int i = 0; i < 200; ++i)
            passed += bucket.take(2000) ? 1 : 0;
        QCOMPARE(passed, 20);
        // A clock that steps back gives nothing.
        QVERIFY(!bucket.take(1500));
        // The step back neither gave a token nor moved the bucket's time. From 2000, 50 ms at 20 a
        // second is one token.
        QCOMPARE(bucket.available(2050), 1);
    }

    void offLetsEverythingThrough()
    {
        TokenBucket bucket(0, 1, 0);
        QVERIFY(bucket.isOff());
        // When off, available reports the largest qint64.
        QCOMPARE(bucket.available(0), std::numeric_limits<qint64>::max());
        QCOMPARE(bucket.msUntilToken(0), 0);
        bucket.configure(2, 1, 0);
        QVERIFY(!bucket.isOff());
        QCOMPARE(bucket.available(0), 1);
        QVERIFY(bucket.take(0));
        QCOMPARE(bucket.msUntilToken(0), 500);
    }
};

QTEST_GUILESS_MAIN(tst_TokenBucket)
#include "tst_tokenbucket.moc"
