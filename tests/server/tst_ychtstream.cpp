/*
 * Checks that YchtStreamReader rebuilds whole packets from a byte stream however it is split into
 * reads, and that it breaks on bad input. readAll is the driver most tests share: it feeds slices
 * no larger than the reader asks for and takes each packet as soon as one is complete. Other tests
 * call feed, bytesWanted, takePacket and setMaxPayload directly, because they need a fixed order:
 * a complete packet must be taken before the reader accepts more bytes. They also check that the
 * payload limit applies to the header of the packet after the change, and how much memory an
 * unfinished packet holds.
 */
#include "server/serverwire.h"
#include "server/ychtstream.h"

#include <QTest>

namespace {

// Each slice is the smallest of the chunk, what the reader wants and what is left. So with chunk 7
// and a 16-byte header wanted, the reader gets 7, 7 and then 2 bytes. The position advances by
// what feed reports it consumed, not by the slice length. A complete packet is taken at once so
// that the next feed can start the following packet. The loop ends when every byte is consumed or
// the reader breaks.
QList<Ycht::Packet> readAll(YchtStreamReader &reader, const QByteArray &bytes, int chunk)
{
    QList<Ycht::Packet> packets;
    qsizetype at = 0;
    while (at < bytes.size() && !reader.isBroken()) {
        const qsizetype n = std::min<qsizetype>({ chunk, reader.bytesWanted(), bytes.size() - at });
        at += reader.feed(QByteArrayView(bytes).sliced(at, n));
        if (reader.hasPacket())
            packets.append(reader.takePacket());
    }
    return packets;
}

} // namespace

class tst_YchtStreamReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One byte at a time splits every header and payload. Seven bytes splits across field
    // boundaries. 1 << 20 leaves bytesWanted as the only limit on each read.
    void packetsComeWholeWhateverTheReads_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::newRow("one byte at a time") << 1;
        QTest::newRow("seven bytes") << 7;
        QTest::newRow("as much as wanted") << (1 << 20);
    }
    void packetsComeWholeWhateverTheReads()
    {
        QFETCH(int, chunk);
        // Three packets in one buffer: a text payload, an empty payload, and a 600-byte long
        // packet. Together they cover the short and long builders.
        const QByteArray stream = Ycht::BuildPacket(113, "join India:1") + Ycht::BuildPacket(98, {})
            + Ycht::BuildLongPacket(65, QByteArray(600, 'y'));
        YchtStreamReader reader(ServerWire::MaxIncomingPayload);
        const QList<Ycht::Packet> packets = readAll(reader, stream, chunk);
        QVERIFY(!reader.isBroken());
        QCOMPARE(packets.size(), 3);
        QCOMPARE(packets[0], (Ycht::Packet { 113, "join India:1" }));
        QCOMPARE(packets[1], (Ycht::Packet { 98, {} }));
        QCOMPARE(packets[2].payload.size(), 600);
        // Nothing may stay buffered once the last packet has been taken.
        QCOMPARE(reader.heldBytes(), 0);
    }

    void feedStopsAtTheEndOfAPacket()
    {
        YchtStreamReader reader(ServerWire::MaxIncomingPayload);
        const QByteArray two = Ycht::BuildPacket(98, {}) + Ycht::BuildPacket(98, {});
        // Only 16 of the 32 bytes are consumed: feed stops at the end of the first empty-payload
        // packet.
        QCOMPARE(reader.feed(two), 16);
        QVERIFY(reader.hasPacket());
        // While a complete packet waits to be taken, the reader wants nothing more and refuses
        // further bytes.
        QCOMPARE(reader.bytesWanted(), 0);
        QCOMPARE(reader.feed(two), 0);
        reader.takePacket();
        // Taking the packet lets the reader ask for the next 16 bytes again.
        QCOMPARE(reader.bytesWanted(), 16);
    }

    void lengthFieldIsBelieved()
    {
        // The marker inside a payload is payload, not a new packet.
        const QByteArray inner = Ycht::BuildPacket(2, "kick");
        YchtStreamReader reader(ServerWire::MaxIncomingPayload);
        const QList<Ycht::Packet> packets
            = readAll(reader, Ycht::BuildPacket(65, "Lounge\x01" + inner), 64);
        QCOMPARE(packets.size(), 1);
        QCOMPARE(packets[0].payload, "Lounge\x01" + inner);
    }

    void breaks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray huge = Ycht::BuildPacket(65, {});
        // Byte 12 of the header is set high so the announced payload length becomes enormous.
        huge[12] = char(0x7F);
        QByteArray overLimit = Ycht::BuildPacket(65, {});
        // Bytes 12 to 15, read big-endian, become 0x00010001, which is 65537.
        overLimit[13] = char(0x01);
        overLimit[15] = char(0x01); // 65537
        // A single byte is enough: the reader must reject the stream at its very first byte,
        // before a full header arrives.
        QTest::newRow("wrong first byte") << QByteArray("G");
        QTest::newRow("wrong magic") << QByteArray("YCHX\x00\x00\x01\x66");
        QTest::newRow("HTTP on the chat port") << QByteArray("GET / HTTP/1.1\r\n\r\n");
        QTest::newRow("huge length") << huge;
        QTest::newRow("one byte over 64 KiB") << overLimit;
    }
    void breaks()
    {
        QFETCH(QByteArray, bytes);
        YchtStreamReader reader(ServerWire::MaxIncomingPayload);
        reader.feed(bytes);
        QVERIFY(reader.isBroken());
        QCOMPARE(reader.bytesWanted(), 0);
        QVERIFY(!reader.hasPacket());
        // It breaks without holding more than a header.
        QVERIFY(reader.heldBytes() <= Ycht::HeaderSize);
    }

    // A small limit before the login, the full one after it; what a packet in progress holds
    // is told until the packet is complete.
    void limitRaisedForTheNextPacket()
    {
        // The 1024-byte limit admits the 1000-byte login payload.
        YchtStreamReader reader(1024);
        const QByteArray login = Ycht::BuildLongPacket(1, QByteArray(1000, 'l'));
        const QByteArray message = Ycht::BuildLongPacket(65, QByteArray(2000, 'm'));
        QCOMPARE(readAll(reader, login, 100).size(), 1);
        // The raised limit governs the next header, so the 2000-byte message is accepted.
        reader.setMaxPayload(ServerWire::MaxIncomingPayload);
        reader.feed(QByteArrayView(message).first(1000));
        // Half a payload is in progress, so the reader reports at least those 1000 bytes as held.
        QVERIFY(reader.unfinishedMemory() >= 1000);
        reader.feed(QByteArrayView(message).sliced(1000));
        QVERIFY(reader.hasPacket());
        // Once the packet is complete, none of its memory counts as unfinished.
        QCOMPARE(reader.unfinishedMemory(), 0);
        QCOMPARE(reader.takePacket().payload.size(), 2000);

        YchtStreamReader early(1024);
        // The header alone is enough to break this reader: it announces 2000 bytes against a 1024
        // limit, so it breaks before any payload arrives.
        early.feed(QByteArrayView(message).first(Ycht::HeaderSize));
        QVERIFY(early.isBroken());
    }

    void exactly64KiBIsAccepted()
    {
        YchtStreamReader reader(ServerWire::MaxIncomingPayload);
        // A payload exactly at the limit must still pass. The 4096-byte slices make readAll loop
        // many times over it.
        const QList<Ycht::Packet> packets = readAll(reader,
            Ycht::BuildLongPacket(65, QByteArray(ServerWire::MaxIncomingPayload, 'z')), 4096);
        QVERIFY(!reader.isBroken());
        QCOMPARE(packets.size(), 1);
    }

    void versionAndHighTypeBytesAreNotRead()
    {
        QByteArray p = Ycht::BuildPacket(98, "x");
        // Header bytes 6 and 8 are changed. The packet must still parse, and its type must still
        // be 98.
        p[6] = char(0x12);
        p[8] = char(0x44);
        YchtStreamReader reader(ServerWire::MaxIncomingPayload);
        const QList<Ycht::Packet> packets = readAll(reader, p, 100);
        QCOMPARE(packets.size(), 1);
        QCOMPARE(packets[0].type, 98);
    }
};

QTEST_GUILESS_MAIN(tst_YchtStreamReader)
#include "tst_ychtstream.moc"
