/*
 * Tests ServerLoad's admission counting and its mapping of peers to keys, ServerSettings' default
 * connection limit, and how a TokenBucket copes with a backlog arriving at once. Connections are
 * counted per key: an IPv4-mapped IPv6 peer shares the count of its IPv4 address, and IPv6 hosts
 * are grouped by their /64 prefix. release gives back a slot that admit took.
 */
#include "server/serverload.h"
#include "server/serversettings.h"

#include <QTest>

class tst_ServerLoad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addressKey_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("key");
        QTest::newRow("IPv4") << "192.0.2.7"
                              << "192.0.2.7";
        QTest::newRow("IPv4 mapped into IPv6") << "::ffff:192.0.2.7"
                                               << "192.0.2.7";
        QTest::newRow("IPv6 host in its /64") << "2001:db8:1:2:aaaa:bbbb:cccc:dddd"
                                              << "2001:db8:1:2::";
        // Only the zero /64 prefix of ::1 is kept, so its key is ::.
        QTest::newRow("IPv6 loopback") << "::1"
                                       << "::";
    }
    void addressKey()
    {
        QFETCH(QString, peer);
        QFETCH(QString, key);
        QCOMPARE(ServerLoad::addressKey(QHostAddress(peer)), QHostAddress(key));
    }

    void limitsInAllAndPerAddress()
    {
        // The first limit, 5, caps all connections and the second, 2, caps each address: a's third
        // admit fails while b still gets two, and a third address fills the total of 5.
        ServerLoad load(5, 2);
        const QHostAddress a(QStringLiteral("192.0.2.1"));
        const QHostAddress b(QStringLiteral("192.0.2.2"));
        QVERIFY(load.admit(a));
        QVERIFY(load.admit(a));
        QVERIFY(!load.admit(a));
        QVERIFY(load.admit(b));
        QVERIFY(load.admit(b));
        QVERIFY(load.admit(QHostAddress(QStringLiteral("192.0.2.3"))));
        QCOMPARE(load.connections(), 5);
        QVERIFY(!load.admit(QHostAddress(QStringLiteral("192.0.2.4"))));
        // The release frees one of a's two slots, so a fits again and the total returns to 5.
        load.release(a);
        QCOMPARE(load.connectionsFrom(a), 1);
        QVERIFY(load.admit(a));
        // A release nobody was admitted for changes nothing.
        load.release(QHostAddress(QStringLiteral("192.0.2.9")));
        QCOMPARE(load.connections(), 5);
    }

    void defaultLimitStaysBelowTheOpenFiles_data()
    {
        QTest::addColumn<int>("openFiles");
        QTest::addColumn<int>("expected");
        QTest::newRow("1024") << 1024 << 944;
        QTest::newRow("64") << 64 << 44;
        // Even 10 open files give a limit of 1, never zero; 1024 and 64 stay well below the
        // descriptor count.
        QTest::newRow("very low") << 10 << 1;
    }
    void defaultLimitStaysBelowTheOpenFiles()
    {
        QFETCH(int, openFiles);
        QFETCH(int, expected);
        QCOMPARE(ServerSettings::defaultMaxConnections(openFiles), expected);
    }

    // A member sending 10 a second at a limit of 20: the server stalls for a while, then reads
    // what was sent meanwhile all at once.
    void aStallOfAFewSecondsIsAbsorbed_data()
    {
        QTest::addColumn<int>("stallMs");
        QTest::addColumn<bool>("allPass");
        QTest::newRow("3 s") << 3000 << true;
        QTest::newRow("6 s") << 6000 << true;
        // Beyond the bucket's size the backlog is more than the rule can tell from a flood.
        QTest::newRow("10 s") << 10000 << false;
    }
    void aStallOfAFewSecondsIsAbsorbed()
    {
        QFETCH(int, stallMs);
        QFETCH(bool, allPass);
        // The limit of 20 a second is the rate, and the bucket holds 20 * FloodBurstSeconds, which
        // is the size the 10 s row overruns.
        TokenBucket bucket(20, 20 * FloodBurstSeconds, 0);
        qint64 now = 0;
        // Fifty messages at 100 ms steps are 10 a second, half the limit, so every one passes.
        for (int i = 0; i < 50; ++i, now += 100)
            QVERIFY(bucket.take(now));
        // The stall queued one message per 100 ms, 60 for the 6 s row, and all of them are taken
        // at the same instant.
        const int backlog = stallMs / 100;
        now += stallMs;
        int passed = 0;
        for (int i = 0; i < backlog; ++i)
            passed += bucket.take(now) ? 1 : 0;
        // For 3 s and 6 s all 30 or 60 pass together; for 10 s some of the 100 must be refused.
        QCOMPARE(passed == backlog, allPass);
        // The sending goes on at its pace.
        for (int i = 0; i < 50; ++i) {
            now += 100;
            // Even the 10 s row, which ran the bucket dry, must pass every one of these.
            QVERIFY(bucket.take(now));
        }
    }
};

QTEST_GUILESS_MAIN(tst_ServerLoad)
#include "tst_serverload.moc"
