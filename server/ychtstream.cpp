/*
 * Implements the packet reader. feed() appends bytes only up to what bytesWanted() allows, checks
 * the magic as the first bytes arrive, reads the announced length once the header is whole, and
 * marks the packet complete when header and payload are both held. takePacket() then hands out
 * type and payload and resets for the next header, so a caller alternates feed and takePacket;
 * once broken, feed takes nothing more.
 */
#include "server/ychtstream.h"

namespace {

constexpr qsizetype MagicSize = 4;

} // namespace

YchtStreamReader::YchtStreamReader(quint32 maxPayload)
    : m_maxPayload(maxPayload)
{ }

qsizetype YchtStreamReader::bytesWanted() const
{
    if (m_broken || m_complete)
        return 0;
    // A payload size of -1 means the length is not known yet, so only the rest of the header is
    // asked for.
    if (m_payloadSize < 0)
        return Ycht::HeaderSize - m_buffer.size();
    return Ycht::HeaderSize + m_payloadSize - m_buffer.size();
}

qsizetype YchtStreamReader::feed(QByteArrayView bytes)
{
    qsizetype taken = 0;
    while (taken < bytes.size() && !m_broken && !m_complete) {
        // Bytes past the end of the packet in progress stay with the caller; the returned count
        // tells it how far feed got.
        const qsizetype n = std::min(bytesWanted(), bytes.size() - taken);
        const qsizetype before = m_buffer.size();
        m_buffer.append(bytes.data() + taken, n);
        taken += n;

        // Garbage is refused as soon as the magic shows it, not after a whole header.
        if (before < MagicSize) {
            const qsizetype check = std::min<qsizetype>(MagicSize, m_buffer.size());
            if (QByteArrayView(m_buffer).first(check) != QByteArrayView("YCHT", check)) {
                m_broken = true;
                break;
            }
        }
        if (m_payloadSize < 0 && m_buffer.size() == Ycht::HeaderSize) {
            const quint32 length = Ycht::AnnouncedLength(m_buffer);
            if (length > m_maxPayload) {
                m_broken = true;
                break;
            }
            m_payloadSize = length;
        }
        // A zero-length payload completes in the same pass that finishes its header.
        if (m_payloadSize >= 0 && m_buffer.size() == Ycht::HeaderSize + m_payloadSize)
            m_complete = true;
    }
    return taken;
}

Ycht::Packet YchtStreamReader::takePacket()
{
    Ycht::Packet p;
    if (!m_complete)
        return p;
    p.type = static_cast<quint8>(m_buffer.at(Ycht::TypeOffset));
    p.payload = m_buffer.mid(Ycht::HeaderSize);
    m_buffer.clear();
    m_payloadSize = -1;
    m_complete = false;
    return p;
}
