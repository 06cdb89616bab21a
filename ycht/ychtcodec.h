#pragma once

#include <QByteArray>
#include <QList>

// The YCHT packet layout: a 16-byte header ("YCHT", version 0x166, type, payload length,
// all big-endian) followed by the payload, whose fields are separated by 0xC0 0x80.
namespace Ycht {

inline constexpr int HeaderSize = 16;
// The type's one byte that is read and written: the last of the 32-bit type field.
inline constexpr int TypeOffset = 11;
inline constexpr int MaxOutgoingPayload = 512;
inline const QByteArray PacketMarker = QByteArrayLiteral("YCHT\x00\x00");
inline const QByteArray FieldSeparator = QByteArrayLiteral("\xC0\x80");

struct Packet
{
    quint8 type = 0;
    QByteArray payload;
    friend bool operator==(const Packet &a, const Packet &b)
    {
        return a.type == b.type && a.payload == b.payload;
    }
};

// The payload is cut to its first 512 bytes.
QByteArray BuildPacket(quint8 type, const QByteArray &payload);
// No cut: what a server sends (a large room's user list) may be longer than a client may send.
QByteArray BuildLongPacket(quint8 type, const QByteArray &payload);

// Cuts one arrival into packets at every marker, ignoring length fields; bytes before the first
// marker and pieces too short to carry a type are dropped.
QList<Packet> SplitArrival(const QByteArray &arrival);

// An empty payload has no fields at all.
QList<QByteArray> SplitFields(const QByteArray &payload);

// The payload length a header announces; the piece must hold at least a full header.
quint32 AnnouncedLength(const QByteArray &piece);

// Marker cutting across reads. TCP hands data over in arbitrary pieces, so the last packet of an
// arrival is held back while it is visibly incomplete (short header, fewer payload bytes than its
// length field promises, or a trailing partial marker) and put in front of the next arrival.
class PacketAssembler
{
public:
    static constexpr qsizetype DefaultHoldLimit = 1 << 20;

    explicit PacketAssembler(qsizetype holdLimit = DefaultHoldLimit)
        : m_holdLimit(holdLimit)
    { }

    // Every packet of the arrival that can be handed on now, in order.
    QList<Packet> feed(const QByteArray &arrival);
    // No more data is coming soon: the held packet, as it stands, if it can carry a type.
    QList<Packet> flush();
    void clear() { m_held.clear(); }
    bool isHolding() const { return !m_held.isEmpty(); }
    qsizetype heldBytes() const { return m_held.size(); }

private:
    QByteArray m_held;
    qsizetype m_holdLimit;
};

} // namespace Ycht
