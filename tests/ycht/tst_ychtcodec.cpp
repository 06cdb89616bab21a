/*
 * Tests the YCHT packet codec: building framed packets, splitting payloads into fields, and
 * reading packets out of a byte stream in one pass or through a PacketAssembler fed in pieces.
 * One-pass SplitArrival is the reference: the assembler tests compare its output with SplitArrival
 * on the same bytes, whatever the cuts. Further cases pin down how the assembler holds partial
 * markers and headers, trusts or ignores length fields, drops stray bytes, and empties its buffer
 * on flush or when the bound is passed.
 */
#include "ycht/ychtcodec.h"

#include <QRandomGenerator>
#include <QTest>

using Ycht::Packet;

namespace {

QByteArray packet(quint8 type, const QByteArray &payload)
{
    // Goes through the codec itself, so each packet built here has a true length field.
    return Ycht::BuildPacket(type, payload);
}

// A header whose length field says `length`, whatever follows.
QByteArray header(quint8 type, quint32 length)
{
    // The 11 fixed bytes are the marker and the bytes after it; the type sits at offset 11 and the
    // length field, big-endian, at offsets 12 to 15, 16 header bytes in all.
    QByteArray h("YCHT\x00\x00\x01\x66\x00\x00\x00", 11);
    h.append(char(type));
    h.append(char(length >> 24));
    h.append(char(length >> 16));
    h.append(char(length >> 8));
    h.append(char(length));
    return h;
}

// Each cut is an absolute offset into data, so cuts {20, 80} feed bytes 0–19, 20–79, then the
// rest; the packets of every feed are joined in order.
QList<Packet> feedPieces(Ycht::PacketAssembler &a, const QByteArray &data, const QList<int> &cuts)
{
    QList<Packet> out;
    int from = 0;
    for (int cut : cuts) {
        out += a.feed(data.mid(from, cut - from));
        from = cut;
    }
    out += a.feed(data.mid(from));
    return out;
}

} // namespace

// Registered so that a QList<Packet> can be a test-data column read back with QFETCH.
Q_DECLARE_METATYPE(QList<Packet>)

class tst_YchtCodec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void buildPacket_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("ping") << 98 << QByteArray()
                              << QByteArray::fromHex("5943485400000166000000620000000000");
        // The length field 0x0C is 12, the size of "join India:1".
        QTest::newRow("join") << 113 << QByteArray("join India:1")
                              << QByteArray::fromHex("5943485400000166000000710000000C")
                + "join India:1";
        // 256 bytes give the length bytes 00 00 01 00, showing the big-endian order.
        QTest::newRow("length 256")
            << 65 << QByteArray(256, 'x')
            << QByteArray::fromHex("59434854000001660000004100000100") + QByteArray(256, 'x');
    }
    void buildPacket()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, expected);
        // Only the first 16 + payload bytes of the expected packet are compared.
        QCOMPARE(Ycht::BuildPacket(quint8(type), payload).toHex(),
            expected.left(16 + payload.size()).toHex());
    }

    void buildPacketCutsAt512()
    {
        QByteArray payload(600, 'a');
        // Byte 511 is the last that fits, so it must end the packet once the payload is cut to
        // 512.
        payload[511] = 'z';
        const QByteArray p = Ycht::BuildPacket(113, payload);
        QCOMPARE(p.size(), 16 + 512);
        // The length field follows the cut: 512 is 0x200.
        QCOMPARE(p.mid(12, 4).toHex(), QByteArray("00000200"));
        QCOMPARE(p.back(), 'z');
    }

    void longPacketKeepsItsPayload()
    {
        const QByteArray payload(70000, 'u');
        const QByteArray p = Ycht::BuildLongPacket(17, payload);
        // 70000 is 0x11170, so a long packet keeps the full length rather than cutting at 512.
        QCOMPARE(p.mid(12, 4).toHex(), QByteArray("00011170"));
        QCOMPARE(Ycht::SplitArrival(p), (QList<Packet> { { 17, payload } }));
        // An empty payload builds the same bytes either way.
        QCOMPARE(Ycht::BuildLongPacket(98, {}), Ycht::BuildPacket(98, {}));
    }

    void splitFields_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QList<QByteArray>>("fields");
        // The separator is the two bytes C0 80; an empty payload gives no fields, and any other
        // gives one field more than it has separators.
        QTest::newRow("empty has no fields") << QByteArray() << QList<QByteArray>();
        QTest::newRow("no separator") << QByteArray("abc") << QList<QByteArray> { "abc" };
        QTest::newRow("empty middle") << QByteArray("A\xC0\x80\xC0\x80"
                                                    "B")
                                      << QList<QByteArray> { "A", "", "B" };
        QTest::newRow("trailing separator")
            << QByteArray("A\xC0\x80") << QList<QByteArray> { "A", "" };
        QTest::newRow("only separator") << QByteArray("\xC0\x80") << QList<QByteArray> { "", "" };
        QTest::newRow("separator bytes reversed stay") << QByteArray("A\x80\xC0"
                                                                     "B")
                                                       << QList<QByteArray> { QByteArray("A\x80\xC0"
                                                                                         "B") };
    }
    void splitFields()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QList<QByteArray>, fields);
        QCOMPARE(Ycht::SplitFields(payload), fields);
    }

    void splitArrival_data()
    {
        QTest::addColumn<QByteArray>("arrival");
        QTest::addColumn<QList<Packet>>("packets");
        const QByteArray a = packet(1, "alice");
        const QByteArray b = packet(69, "bob\xC0\x80me\xC0\x80hi");
        QTest::newRow("nothing") << QByteArray() << QList<Packet>();
        QTest::newRow("no marker") << QByteArray("hello world") << QList<Packet>();
        QTest::newRow("two in order")
            << a + b << QList<Packet> { { 1, "alice" }, { 69, "bob\xC0\x80me\xC0\x80hi" } };
        QTest::newRow("stray bytes first")
            << QByteArray("junk") + a << QList<Packet> { { 1, "alice" } };
        QTest::newRow("header only") << packet(98, {}) << QList<Packet> { { 98, {} } };
        // Twelve bytes reach the type byte, enough for a packet with an empty payload; eleven do
        // not and yield nothing.
        QTest::newRow("twelve bytes carry a type")
            << header(7, 0).left(12) << QList<Packet> { { 7, {} } };
        QTest::newRow("eleven bytes are skipped") << header(7, 0).left(11) << QList<Packet>();
        // The payload runs to the next marker or the end, so the claimed length of 2 does not cut
        // "abcdef".
        QTest::newRow("length field ignored")
            << header(65, 2) + "abcdef" << QList<Packet> { { 65, "abcdef" } };
        // A marker plus ten further header bytes inside the payload starts a second packet of type
        // 0x45 whose payload is "tail".
        QTest::newRow("marker inside payload cuts") << packet(65,
            QByteArray("ab") + Ycht::PacketMarker
                + QByteArray("\x01\x66\x00\x00\x00\x45\x00\x00\x00\x04", 10)
                + "tail") << QList<Packet> { { 65, "ab" }, { 0x45, "tail" } };
    }
    void splitArrival()
    {
        QFETCH(QByteArray, arrival);
        QFETCH(QList<Packet>, packets);
        QCOMPARE(Ycht::SplitArrival(arrival), packets);
        // Whole arrivals read the same through the assembler, once it knows nothing more comes.
        Ycht::PacketAssembler assembler;
        QList<Packet> assembled = assembler.feed(arrival);
        // Flush gives out whatever is still held, such as a last packet whose length field cannot
        // be trusted to have arrived.
        assembled += assembler.flush();
        QCOMPARE(assembled, packets);
    }

    void reassembly_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QList<int>>("cuts");
        const QByteArray users = "India:1\xC0\x80topic\xC0\x80\xC0\x80\xC0\x80"
            + QByteArray("alice\x02"
                         "a\x02"
                         "b\x02"
                         "c\x02"
                         "d\x02"
                         "bob\x02"
                         "a\x02"
                         "b\x02"
                         "c\x02"
                         "d");
        const QByteArray stream
            = packet(17, users) + packet(69, "bob\xC0\x80me\xC0\x80hello there") + packet(98, {});
        QTest::newRow("in two") << stream << QList<int> { 30 };
        QTest::newRow("in three") << stream << QList<int> { 20, 80 };
        // Offset 3 splits the first marker; offset 13 splits the first length field; the size of
        // the first packet plus 4 falls just after the second marker.
        QTest::newRow("inside the marker") << stream << QList<int> { 3 };
        QTest::newRow("inside the second marker")
            << stream << QList<int> { int(packet(17, users).size()) + 4 };
        QTest::newRow("inside the header") << stream << QList<int> { 13 };
        QTest::newRow("between packets") << stream << QList<int> { int(packet(17, users).size()) };
        QList<int> bytewise;
        for (int i = 1; i < stream.size(); ++i)
            bytewise.append(i);
        QTest::newRow("one byte at a time") << stream << bytewise;
    }
    void reassembly()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QList<int>, cuts);
        Ycht::PacketAssembler assembler;
        const QList<Packet> got = feedPieces(assembler, stream, cuts);
        QCOMPARE(got, Ycht::SplitArrival(stream));
        QCOMPARE(got.size(), 3);
        // The stream ends on a complete packet with a true length, so nothing is left in the
        // buffer.
        QVERIFY(!assembler.isHolding());
    }

    void randomCutsOfWellFormedStreams()
    {
        // Packets with true lengths come out whole and in order, however the stream is cut.
        QRandomGenerator random(20261216);
        for (int round = 0; round < 300; ++round) {
            QByteArray stream;
            const int count = random.bounded(1, 12);
            for (int i = 0; i < count; ++i) {
                // Payload bytes come from an 11-byte alphabet that includes parts of the marker
                // and the separator, to tempt false matches.
                QByteArray payload(random.bounded(0, 300), Qt::Uninitialized);
                for (char &c : payload)
                    c = "YCHT\x00\x01\x02\xC0\x80"
                        "ab"[random.bounded(11)];
                // No marker is left inside a payload, so packet boundaries come only from the
                // built headers.
                payload.replace(Ycht::PacketMarker, "YCHt");
                stream += Ycht::BuildLongPacket(quint8(random.bounded(256)), payload);
            }
            QList<int> cuts;
            // Cuts are 1 to 39 bytes apart; offset 0 is skipped, since a cut there would feed an
            // empty piece first.
            for (int at = 0; at < stream.size(); at += random.bounded(1, 40))
                if (at > 0)
                    cuts.append(at);
            Ycht::PacketAssembler assembler;
            QCOMPARE(feedPieces(assembler, stream, cuts), Ycht::SplitArrival(stream));
            QVERIFY(!assembler.isHolding());
        }
    }

    void shortLengthFieldIsCutAsBefore()
    {
        // Extra bytes behind a short length stay with the packet, as without reassembly.
        Ycht::PacketAssembler assembler;
        // The length says 1, but the three bytes that follow still come out at once, with nothing
        // held.
        QCOMPARE(assembler.feed(header(65, 1) + "abc"), (QList<Packet> { { 65, "abc" } }));
        QVERIFY(!assembler.isHolding());
    }

    void partialMarkerBehindCompletePacket()
    {
        Ycht::PacketAssembler assembler;
        const QByteArray next = packet(70, "away");
        QCOMPARE(assembler.feed(packet(65, "hi") + next.left(4)), (QList<Packet> { { 65, "hi" } }));
        // The four bytes after the complete packet may begin a marker, so they are held.
        QCOMPARE(assembler.heldBytes(), 4);
        QCOMPARE(assembler.feed(next.mid(4)), (QList<Packet> { { 70, "away" } }));
    }

    void strayBytesAfterHeldPartialMarkerAreDropped()
    {
        Ycht::PacketAssembler assembler;
        QVERIFY(assembler.feed("xxYCH").isEmpty());
        // "xx" is dropped at once; "YCH" is held as a possible marker start.
        QCOMPARE(assembler.heldBytes(), 3);
        QCOMPARE(
            assembler.feed(QByteArray("zz") + packet(1, "me")), (QList<Packet> { { 1, "me" } }));
        QVERIFY(!assembler.isHolding());
    }

    void lyingLengthIsFlushedAsItStands()
    {
        Ycht::PacketAssembler assembler;
        QVERIFY(assembler
                    .feed(header(65, 1000)
                        + "room\xC0\x80"
                          "bob")
                    .isEmpty());
        // Only 8 of the 1000 claimed bytes have come, so the packet waits in the buffer.
        QVERIFY(assembler.isHolding());
        QCOMPARE(assembler.flush(),
            (QList<Packet> { { 65,
                "room\xC0\x80"
                "bob" } }));
        QVERIFY(!assembler.isHolding());
        // A second flush finds nothing left.
        QVERIFY(assembler.flush().isEmpty());
    }

    void heldBytesAreBounded()
    {
        Ycht::PacketAssembler assembler(64);
        // 16 header bytes plus 40 are 56, under the bound of 64, so they are held.
        QVERIFY(assembler.feed(header(65, 0xFFFFFFFF) + QByteArray(40, 'a')).isEmpty());
        QVERIFY(assembler.isHolding());
        QVERIFY(assembler.feed(QByteArray(40, 'a')).isEmpty());
        // 40 more make 96, over the bound, so the held bytes are thrown away rather than grown.
        QVERIFY(!assembler.isHolding());
        // What follows is read afresh.
        QCOMPARE(assembler.feed(packet(1, "x")), (QList<Packet> { { 1, "x" } }));
    }

    void flushOfPartialMarkerGivesNothing()
    {
        Ycht::PacketAssembler assembler;
        // Five bytes are held, but they are fewer than the 12 a packet needs, so flush gives no
        // packet.
        QVERIFY(assembler.feed("YCHT\x00").isEmpty());
        QVERIFY(assembler.isHolding());
        QVERIFY(assembler.flush().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_YchtCodec)
#include "tst_ychtcodec.moc"
