#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What both ends of a YCHT connection agree on beyond the packet layout (ychtcodec.h): the
// packet types, the texts that carry a meaning of their own, and the user list of a join packet.
// "a 0x01 b" below is one field in two parts; fields are separated by FieldSeparator.
namespace Ycht {

// Client: user 0x01 cookies. Server: the user name, as the login is accepted.
inline constexpr quint8 TypeLogin = 1;
// Server: why the session is over.
inline constexpr quint8 TypeLogout = 2;
// Server: room, topic, two empty fields, user list; or the room-full text alone.
inline constexpr quint8 TypeJoin = 17;
// Server: room, the user who left.
inline constexpr quint8 TypeLeave = 18;
// Server: a text, room, the inviting user.
inline constexpr quint8 TypeInvite = 23;
// Client: room 0x01 text. Server: room, sender, text.
inline constexpr quint8 TypeMessage = 65;
// As TypeMessage.
inline constexpr quint8 TypeEmote = 67;
// Server: sender, recipient, text. (A client sends a "tell" command.)
inline constexpr quint8 TypePrivateMessage = 69;
// Server: one text, an away message or a notice.
inline constexpr quint8 TypeAway = 70;
// Client: empty.
inline constexpr quint8 TypePing = 98;
// Server: as TypeLogout.
inline constexpr quint8 TypeServerLogout = 101;
// Server: records of three fields: kind, friend, state.
inline constexpr quint8 TypeFriendStatus = 104;
// Server: the count of new mails.
inline constexpr quint8 TypeEmail = 105;
// Client: "join ROOM", "tell USER TEXT", "invite USER" or "goto USER".
inline constexpr quint8 TypeCommand = 113;

// Field 0 of any packet: a warning (too many packets), an error whatever the packet's type.
inline const QString DangerText = QStringLiteral("*** Danger Will Robinson!!!");
// Field 0 of a join packet that lets nobody in.
inline const QString RoomFullText = QStringLiteral("That room is full.  Try a similar room?");
// Part of field 0 of the invite packet that confirms an invitation to the one who sent it
// ("bobby has been invited to join this room."); the invited member's packet lacks it.
inline const QString InvitedText = QStringLiteral("has been invited to join this room");
// What a client reports when the login reply brings no cookies.
inline const QString LoginFailedText = QStringLiteral(
    "Invalid cookie returned by server.\r\n\r\nPossibly Invalid Username/Password Combination.");

// The fields of a join packet.
inline constexpr int JoinRoomField = 0;
inline constexpr int JoinTopicField = 1;
inline constexpr int JoinUserListField = 4;

// The user list of a join packet: entries separated by the byte 0x02, each a name followed by
// four attributes (age, sex, location, flags), also separated by 0x02; every fifth piece is a
// name.
inline constexpr char UserListSeparator = '\x02';
inline constexpr int UserEntryPieces = 5;

// One entry whose attributes are all unknown.
QByteArray userEntry(const QString &name);
QByteArray userList(const QStringList &names);
// The name pieces of a user list (pieces 0, 5, 10, ...), as they stand.
QList<QByteArray> userListNames(const QByteArray &list);

} // namespace Ycht
