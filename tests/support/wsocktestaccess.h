#pragma once

#include "chat/wsock.h"

// Reaches the control's packet handling without a socket.
struct WSockTestAccess
{
    static void dispatch(WSock &sock, const QByteArray &payload, quint8 type)
    {
        sock.DispatchPacket(payload, type);
    }
    static void arrive(WSock &sock, const QByteArray &bytes) { sock.SplitArrival(bytes); }
    // As if no more data came for a while.
    static void silence(WSock &sock) { sock.dispatchAll(sock.m_assembler.flush()); }
    static qsizetype heldBytes(const WSock &sock) { return sock.m_assembler.heldBytes(); }
};
