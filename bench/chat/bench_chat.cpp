// Packets per second through the session's cutting and dispatch, for a realistic mix:
// joins with 100 users, private messages and room messages, arriving in socket-sized reads.
#include "chat/wsock.h"
#include "tests/support/wsocktestaccess.h"
#include "ycht/ychtcodec.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

QByteArray joinPayload(int users)
{
    QByteArray list;
    for (int i = 0; i < users; ++i) {
        if (i)
            list += '\x02';
        list += "chatter" + QByteArray::number(i)
            + "\x02"
              "0\x02"
              "1\x02"
              "2\x02"
              "3";
    }
    return "India:1" + Ycht::FieldSeparator + "Welcome to India" + Ycht::FieldSeparator
        + Ycht::FieldSeparator + Ycht::FieldSeparator + list;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray S = Ycht::FieldSeparator;

    // One join in twenty packets; the rest split between room messages and PMs.
    QByteArray stream;
    int packets = 0;
    for (int i = 0; i < 2000; ++i) {
        if (i % 20 == 0)
            stream += Ycht::BuildLongPacket(17, joinPayload(100));
        else if (i % 2)
            stream += Ycht::BuildPacket(65,
                "India:1" + S + "chatter" + QByteArray::number(i % 100) + S
                    + "hello everybody, how is it going today?");
        else
            stream += Ycht::BuildPacket(69,
                "chatter" + QByteArray::number(i % 100) + S + "natterly" + S
                    + "hi there, are you a bot?");
        ++packets;
    }

    WSock sock;
    sock.setLogin_Username(QStringLiteral("natterly"));
    qint64 events = 0;
    QObject::connect(&sock, &WSock::UserEntered, [&events] { ++events; });
    QObject::connect(&sock, &WSock::ReceivedMessage, [&events] { ++events; });
    QObject::connect(&sock, &WSock::ReceivedPrivateMessage, [&events] { ++events; });
    QObject::connect(&sock, &WSock::RoomJoined, [&events] { ++events; });

    const int readSize = 4096;
    const int rounds = 20;
    QElapsedTimer t;
    t.start();
    for (int r = 0; r < rounds; ++r) {
        for (qsizetype at = 0; at < stream.size(); at += readSize)
            WSockTestAccess::arrive(sock, stream.mid(at, readSize));
    }
    WSockTestAccess::silence(sock);
    const double secs = t.nsecsElapsed() / 1e9;
    const double total = double(packets) * rounds;
    std::printf("packets: %.0f (%.1f MiB in %d-byte reads), events: %lld\n", total,
        stream.size() * double(rounds) / (1 << 20), readSize, static_cast<long long>(events));
    std::printf("time: %.3f s, %.0f packets/s, %.1f MiB/s\n", secs, total / secs,
        stream.size() * double(rounds) / (1 << 20) / secs);

    // A peer that announces a large packet and trickles it in small reads.
    QByteArray big
        = Ycht::BuildLongPacket(69, "bob" + S + "natterly" + S + QByteArray(1000000, 'x'));
    const int trickle = 64;
    qint64 pms = 0;
    QObject::connect(&sock, &WSock::ReceivedPrivateMessage, [&pms] { ++pms; });
    t.restart();
    for (qsizetype at = 0; at < big.size(); at += trickle)
        WSockTestAccess::arrive(sock, big.mid(at, trickle));
    std::printf("one 1 MB packet in %d-byte reads: %.1f ms (%lld delivered)\n", trickle,
        t.nsecsElapsed() / 1e6, static_cast<long long>(pms));
    return 0;
}
