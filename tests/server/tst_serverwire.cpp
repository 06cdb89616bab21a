/*
 * Checks ServerWire's packet builder against the client's Ycht::BuildPacket, including the length
 * a packet over 65535 bytes announces. Also checks which room names isValidRoomName accepts: 1 to
 * 64 bytes, with no C0 80 field separator, control byte or DEL, while high bytes and a C0 on its
 * own pass.
 */
#include "server/serverwire.h"

#include <QTest>

using namespace ServerWire;
using namespace Ycht;

class tst_ServerWire : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shortPacketsMatchTheClientsBuilder()
    {
        // Fields are joined with the two-byte separator C0 80, the same bytes the client puts
        // between them.
        const QByteArray p
            = buildPacket(TypeMessage, QList<QByteArray> { "Lounge", "alice", "hi" });
        QCOMPARE(p,
            Ycht::BuildPacket(TypeMessage,
                "Lounge\xC0\x80"
                "alice\xC0\x80hi"));
    }

    void longPacketsAnnounceTheirWholeLength()
    {
        const QByteArray p = buildPacket(TypeJoin, QList<QByteArray> { QByteArray(70000, 'x') });
        // 70000 does not fit in 16 bits, yet the header announces the whole length.
        QCOMPARE(p.size(), Ycht::HeaderSize + 70000);
        QCOMPARE(Ycht::AnnouncedLength(p), 70000u);
    }

    void roomNames_data()
    {
        QTest::addColumn<QByteArray>("room");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ordinary") << QByteArray("India:1") << true;
        QTest::newRow("blanks") << QByteArray("Computers & Technology:2") << true;
        QTest::newRow("high letters") << QByteArray("Caf\xE9") << true;
        // C0 is refused only when 80 follows it, as the separator row below shows.
        QTest::newRow("lone C0") << QByteArray("\xC0 la carte") << true;
        QTest::newRow("64 bytes") << QByteArray(64, 'r') << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("65 bytes") << QByteArray(65, 'r') << false;
        QTest::newRow("field separator") << QByteArray("a\xC0\x80") << false;
        QTest::newRow("byte 0x01") << QByteArray("a\x01") << false;
        QTest::newRow("NUL") << QByteArray("a\0b", 3) << false;
        QTest::newRow("DEL") << QByteArray("a\x7F") << false;
    }
    void roomNames()
    {
        QFETCH(QByteArray, room);
        QFETCH(bool, valid);
        QCOMPARE(isValidRoomName(room), valid);
    }
};

QTEST_GUILESS_MAIN(tst_ServerWire)
#include "tst_serverwire.moc"
