#include "ycht/ychtcodec.h"

#include <algorithm>

namespace Ycht {

namespace {

constexpr qsizetype MarkerSize = 6;

// A piece starting at a marker, cut as the marker rule says.
void appendPiece(QList<Packet> &out, const QByteArray &data, qsizetype from, qsizetype to)
{
    if (to - from <= TypeOffset)
        return;
    Packet p;
    p.type = static_cast<quint8>(data.at(from + TypeOffset));
    if (to - from > HeaderSize)
        p.payload = data.mid(from + HeaderSize, to - from - HeaderSize);
    out.append(std::move(p));
}

// Length of the longest proper prefix of the marker that ends the bytes [from, to).
qsizetype trailingPartialMarker(const QByteArray &data, qsizetype from, qsizetype to)
{
    for (qsizetype n = std::min<qsizetype>(MarkerSize - 1, to - from); n > 0; --n) {
        if (QByteArrayView(data.constData() + to - n, n) == QByteArrayView(PacketMarker).first(n))
            return n;
    }
    return 0;
}

} // namespace

QByteArray BuildPacket(quint8 type, const QByteArray &payload)
{
    return BuildLongPacket(type, payload.left(MaxOutgoingPayload));
}

QByteArray BuildLongPacket(quint8 type, const QByteArray &payload)
{
    const auto n = static_cast<quint32>(payload.size());
    QByteArray packet;
    packet.reserve(HeaderSize + payload.size());
    packet.append("YCHT\x00\x00\x01\x66\x00\x00\x00", 11);
    packet.append(static_cast<char>(type));
    packet.append(static_cast<char>(n >> 24));
    packet.append(static_cast<char>(n >> 16));
    packet.append(static_cast<char>(n >> 8));
    packet.append(static_cast<char>(n));
    packet.append(payload);
    return packet;
}

QList<Packet> SplitArrival(const QByteArray &arrival)
{
    QList<Packet> packets;
    qsizetype at = arrival.indexOf(PacketMarker);
    while (at >= 0) {
        const qsizetype next = arrival.indexOf(PacketMarker, at + MarkerSize);
        appendPiece(packets, arrival, at, next < 0 ? arrival.size() : next);
        at = next;
    }
    return packets;
}

QList<QByteArray> SplitFields(const QByteArray &payload)
{
    QList<QByteArray> fields;
    if (payload.isEmpty())
        return fields;
    qsizetype from = 0;
    for (;;) {
        const qsizetype sep = payload.indexOf(FieldSeparator, from);
        if (sep < 0) {
            fields.append(payload.mid(from));
            return fields;
        }
        fields.append(payload.mid(from, sep - from));
        from = sep + FieldSeparator.size();
    }
}

quint32 AnnouncedLength(const QByteArray &piece)
{
    Q_ASSERT(piece.size() >= HeaderSize);
    const auto *p = reinterpret_cast<const uchar *>(piece.constData());
    return quint32(p[12]) << 24 | quint32(p[13]) << 16 | quint32(p[14]) << 8 | quint32(p[15]);
}

QList<Packet> PacketAssembler::feed(const QByteArray &arrival)
{
    // Held bytes were searched already: only the new bytes (and a marker reaching back into the
    // held ones) are searched again, so a packet trickling in byte by byte costs linear time.
    const qsizetype resumeAt = std::max<qsizetype>(0, m_held.size() - (MarkerSize - 1));
    m_held.append(arrival);
    const QByteArray &data = m_held;

    QList<Packet> packets;
    qsizetype at = data.startsWith(PacketMarker) ? 0 : data.indexOf(PacketMarker);
    if (at < 0) {
        // Nothing to dispatch; a partial marker at the end may begin the next packet.
        m_held = data.right(trailingPartialMarker(data, 0, data.size()));
        return packets;
    }
    qsizetype next = data.indexOf(PacketMarker, std::max(at + MarkerSize, resumeAt));
    while (next >= 0) {
        appendPiece(packets, data, at, next);
        at = next;
        next = data.indexOf(PacketMarker, at + MarkerSize);
    }

    // The last piece: complete by its length field, or held for the next arrival.
    const qsizetype size = data.size() - at;
    qsizetype hold = 0;
    if (size < HeaderSize) {
        hold = size;
    } else {
        const quint64 promised = AnnouncedLength(data.mid(at, HeaderSize));
        const quint64 have = size - HeaderSize;
        if (have < promised)
            hold = size;
        else
            hold = trailingPartialMarker(data, at + HeaderSize + qsizetype(promised), data.size());
    }
    if (hold < size)
        appendPiece(packets, data, at, data.size() - hold);
    if (hold > m_holdLimit)
        m_held.clear();
    else
        m_held.remove(0, data.size() - hold);
    return packets;
}

QList<Packet> PacketAssembler::flush()
{
    QList<Packet> packets;
    if (m_held.startsWith(PacketMarker))
        appendPiece(packets, m_held, 0, m_held.size());
    m_held.clear();
    return packets;
}

} // namespace Ycht
