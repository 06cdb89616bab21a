#pragma once

#include "ycht/ychtcodec.h"

#include <QByteArray>
#include <QByteArrayView>

// Cuts a client's byte stream into packets by their length fields. It never holds more than one
// packet: the caller reads at most bytesWanted() bytes at a time. A header with the wrong magic,
// or one announcing a payload beyond the limit, breaks the stream for good.
class YchtStreamReader
{
public:
    explicit YchtStreamReader(quint32 maxPayload);

    // Applies from the next header on.
    void setMaxPayload(quint32 maxPayload) { m_maxPayload = maxPayload; }

    // How many more bytes the packet in progress needs (at least 1 unless broken).
    qsizetype bytesWanted() const;
    // Takes bytes up to the end of the packet in progress; returns how many it took.
    qsizetype feed(QByteArrayView bytes);

    bool hasPacket() const { return m_complete; }
    Ycht::Packet takePacket();
    bool isBroken() const { return m_broken; }
    qsizetype heldBytes() const { return m_buffer.size(); }
    // Memory held for a packet begun and not yet complete: its buffer's capacity.
    qsizetype unfinishedMemory() const
    {
        return m_complete || m_buffer.isEmpty() ? 0 : m_buffer.capacity();
    }

private:
    QByteArray m_buffer;
    quint32 m_maxPayload;
    qsizetype m_payloadSize = -1;
    bool m_complete = false;
    bool m_broken = false;
};
