/*
 * Tests how a user list is packed and unpacked: userList writes five pieces separated by 0x02 per
 * user, the name first and four short attributes after it, and userListNames takes back every
 * fifth piece as a name.
 */
#include "ycht/ychtprotocol.h"

#include <QTest>

using namespace Ycht;

class tst_YchtProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void userListIsFivePiecesPerEntry()
    {
        const QByteArray list = userList({ QStringLiteral("alice"), QStringLiteral("bobby") });
        const QList<QByteArray> pieces = list.split('\x02');
        QCOMPARE(pieces.size(), 10);
        QCOMPARE(pieces[0], QByteArray("alice"));
        QCOMPARE(pieces[5], QByteArray("bobby"));
        // No attribute is long enough to hold a user name.
        for (int i : { 1, 2, 3, 4, 6, 7, 8, 9 })
            QVERIFY(pieces[i].size() <= 1);
        QCOMPARE(userEntry(QStringLiteral("alice")).split('\x02').size(), 5);
    }

    void userListNames_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QList<QByteArray>>("names");
        // An empty list still splits into one empty piece, so it yields one empty name rather than
        // none.
        QTest::newRow("empty list is one empty piece") << QByteArray() << QList<QByteArray> { "" };
        QTest::newRow("name alone") << QByteArray("alice") << QList<QByteArray> { "alice" };
        QTest::newRow("built list")
            << userList({ QStringLiteral("alice"), QStringLiteral("bobby") })
            << QList<QByteArray> { "alice", "bobby" };
        QTest::newRow("attributes are skipped") << QByteArray("amy\x02"
                                                              "25\x02"
                                                              "f\x02"
                                                              "Pune\x02"
                                                              "1\x02"
                                                              "ben")
                                                << QList<QByteArray> { "amy", "ben" };
        // Names come back byte for byte, blanks and control bytes kept; here the pieces are the
        // name, four empty attributes and an empty sixth piece, which is read as a second, empty
        // name.
        QTest::newRow("names stand as sent")
            << QByteArray("al \x01x\x02\x02\x02\x02\x02") << QList<QByteArray> { "al \x01x", "" };
    }
    void userListNames()
    {
        QFETCH(QByteArray, list);
        QFETCH(QList<QByteArray>, names);
        QCOMPARE(Ycht::userListNames(list), names);
    }
};

QTEST_GUILESS_MAIN(tst_YchtProtocol)
#include "tst_ychtprotocol.moc"
