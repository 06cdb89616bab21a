#pragma once

#include "ycht/ychtcodec.h"
#include "ycht/ychtprotocol.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What the server puts on the wire and what it accepts as names, beyond what both ends share
// (packet types, wire texts and the user list: ychtprotocol.h). Outgoing packets carry their
// real length (a room list may pass 512 bytes), and no field the server sends can hold a NUL
// byte, so no relayed text can ever contain the packet marker.
namespace ServerWire {

// Incoming payloads beyond this close the connection.
inline constexpr quint32 MaxIncomingPayload = 64 * 1024;
// Relayed texts are cut to what a client may send in one packet.
inline constexpr int MaxRelayedText = Ycht::MaxOutgoingPayload;
inline constexpr int MinUserName = 2;
inline constexpr int MaxUserName = 32;
inline constexpr int MaxRoomName = 64;

// Fields joined with the field separator; the header announces the whole payload length.
QByteArray buildPacket(quint8 type, const QList<QByteArray> &fields);
QByteArray buildPacket(quint8 type, const QStringList &fields);

// 2 to 32 printable bytes; no blanks, commas or separator bytes.
bool isValidUserName(const QByteArray &name);
// 1 to 64 bytes of valid text.
bool isValidRoomName(const QByteArray &room);

// A text for one field: no control bytes (so no NUL and no marker) and no field separator.
bool isValidText(const QByteArray &text);

// Identity of users and rooms ignores letter case.
QString nameKey(const QString &name);

} // namespace ServerWire
