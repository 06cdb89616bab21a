// Arbitrary bytes as one client's stream, cut by the server's reader, or as commands built from
// the server's own words; either way handled as that client's commands. Whatever comes in, every
// packet another member receives is whole, and no relayed text smuggles a packet marker into it.
#include "server/chatworld.h"
#include "server/serverwire.h"
#include "server/ychtstream.h"

#include <QCoreApplication>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

class Listener : public ChatWorld::Member
{
protected:
    void deliver(const QByteArray &packet) override
    {
        if (packet.size() < Ycht::HeaderSize || !packet.startsWith(Ycht::PacketMarker)
            || Ycht::AnnouncedLength(packet) != quint32(packet.size() - Ycht::HeaderSize)
            || packet.indexOf(Ycht::PacketMarker, 1) >= 0)
            __builtin_trap();
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    ChatWorld::Rules rules;
    rules.roomCapacity = 3;
    ChatWorld world(
        rules, [] { return qint64(0); }, [](const QString &) {});
    Listener speaker;
    Listener listener;
    Listener other;
    world.addLocalMember(&speaker, QStringLiteral("speaker"));
    world.addLocalMember(&listener, QStringLiteral("listener"));
    world.addLocalMember(&other, QStringLiteral("other"));
    world.submit(&listener, Ycht::TypeCommand, "join Lounge");
    world.submit(&speaker, Ycht::TypeCommand, "join Lounge");

    if (in.ConsumeBool()) {
        // Commands built from the words the server knows, so that every handler is reached.
        static const char *const Prefixes[] = { "join ", "tell ", "invite ", "goto ", "Lounge\x01",
            "join Lounge", "tell listener ", "goto listener", "" };
        static const quint8 Types[] = { Ycht::TypeCommand, Ycht::TypeMessage, Ycht::TypeEmote,
            Ycht::TypeLogin, Ycht::TypePing };
        while (in.remaining_bytes() > 0) {
            const quint8 type
                = in.ConsumeBool() ? in.PickValueInArray(Types) : in.ConsumeIntegral<quint8>();
            QByteArray payload(in.PickValueInArray(Prefixes));
            payload += QByteArray::fromStdString(in.ConsumeRandomLengthString(600));
            world.submit(in.ConsumeBool() ? &speaker : &other, type, payload);
        }
    }
    YchtStreamReader reader(ServerWire::MaxIncomingPayload);
    while (in.remaining_bytes() > 0 && !reader.isBroken()) {
        const size_t chunk = in.ConsumeIntegralInRange<size_t>(1, 64);
        const std::string bytes = in.ConsumeBytesAsString(chunk);
        QByteArrayView view(bytes.data(), qsizetype(bytes.size()));
        while (!view.isEmpty() && !reader.isBroken()) {
            const qsizetype taken
                = reader.feed(view.first(std::min(view.size(), reader.bytesWanted())));
            view = view.sliced(taken);
            if (reader.heldBytes() > Ycht::HeaderSize + qsizetype(ServerWire::MaxIncomingPayload))
                __builtin_trap();
            if (reader.hasPacket()) {
                const Ycht::Packet p = reader.takePacket();
                world.submit(&speaker, p.type, p.payload);
            }
        }
    }
    world.removeMember(&speaker);
    world.removeMember(&listener);
    world.removeMember(&other);
    return 0;
}
