#pragma once

#include "chat/ychtcodec.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What the server puts on the wire and what it accepts as names. Outgoing packets carry their
// real length (a room list may pass 512 bytes), and no field the server sends can hold a NUL
// byte, so no relayed text can ever contain the packet marker.
namespace ServerWire {

inline constexpr quint8 TypeLogin = 1;
inline constexpr quint8 TypeLogout = 2;
inline constexpr quint8 TypeJoin = 17;
inline constexpr quint8 TypeLeave = 18;
inline constexpr quint8 TypeInvite = 23;
inline constexpr quint8 TypeMessage = 65;
inline constexpr quint8 TypeEmote = 67;
inline constexpr quint8 TypePrivateMessage = 69;
inline constexpr quint8 TypeNotice = 70;
inline constexpr quint8 TypePing = 98;
inline constexpr quint8 TypeCommand = 113;

// Incoming payloads beyond this close the connection.
inline constexpr quint32 MaxIncomingPayload = 64 * 1024;
// Relayed texts are cut to what a client may send in one packet.
inline constexpr int MaxRelayedText = Ycht::MaxOutgoingPayload;
inline constexpr int MinUserName = 2;
inline constexpr int MaxUserName = 32;
inline constexpr int MaxRoomName = 64;

inline const QString RoomFullText = QStringLiteral("That room is full.  Try a similar room?");
inline const QString DangerText = QStringLiteral("*** Danger Will Robinson!!!");
inline const QString InvitedText = QStringLiteral("has been invited to join this room");

// Fields joined with the field separator; the header announces the whole payload length.
QByteArray buildPacket(quint8 type, const QList<QByteArray> &fields);
QByteArray buildPacket(quint8 type, const QStringList &fields);

// One user-list entry: the name and four attribute pieces, separated by 0x02.
QByteArray userEntry(const QString &name);
QByteArray userList(const QStringList &names);

// 2 to 32 printable bytes; no blanks, commas or separator bytes.
bool isValidUserName(const QByteArray &name);
// 1 to 64 bytes of valid text.
bool isValidRoomName(const QByteArray &room);

// A text for one field: no control bytes (so no NUL and no marker) and no field separator.
bool isValidText(const QByteArray &text);

// Identity of users and rooms ignores letter case.
QString nameKey(const QString &name);

} // namespace ServerWire
