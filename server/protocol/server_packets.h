#pragma once
// Builders of the packets only the server sends. The kinds that travel both
// ways (RoomMessage, LeaveRoom, PrivateMessage, TypingNotice) go out from the
// server in the client's own layout, so their builders are the ones in
// protocol/packets.h.
//
// How a key's characters are divided between fields 2 and 4 is the server's
// choice; the fields a client reads sit where its dispatcher looks for them,
// and every packet holds exactly the fields its kind carries, so a client's
// framer knows it is whole as soon as its last separator arrives.

#include <QString>
#include <QStringList>

namespace yarnek::server {

// Key "á84". The client answers it with a ProbeReply.
QString MakeProbePacket();

// Key "8B00"; the client reads field 5, the "/"-terminated room entries.
QString MakeRoomListPacket(const QString& roomListField);

// Key "1F11"; the client reads field 6, the "/"-terminated nicknames.
QString MakeUserListPacket(const QString& usersField);

// Key "9D15"; the client reads field 6 (who entered) and field 7 (the room).
QString MakeUserJoinedPacket(const QString& nickname, const QString& room);

// Every entry followed by "/", the form of the room list and user list fields.
QString SlashTerminatedList(const QStringList& entries);

// A room list entry: the name, a blank, and the number of users in parentheses.
QString RoomListEntry(const QString& room, qsizetype users);

}  // namespace yarnek::server
