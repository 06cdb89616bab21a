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
};
