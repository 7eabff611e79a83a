/*
 * Builds packet text as plain strings and keeps no state. A list packet takes two steps: entries
 * are joined by SlashTerminatedList, after RoomListEntry has formatted each one in the case of
 * rooms, and the result becomes a single field of the packet.
 */
#include "server/protocol/server_packets.h"

#include "protocol/packets.h"

namespace yarnek::server {

// The fillers in fields 3 and 5 mean nothing; clients never read them.

QString MakeProbePacket() {
  return WrapPacket(JoinFields({u"01", u"84"}), QStringLiteral("\u00E1"));
}

QString MakeRoomListPacket(const QString& roomListField) {
  return WrapPacket(JoinFields({u"01", u"00", roomListField}), QStringLiteral("8B"));
}

QString MakeUserListPacket(const QString& usersField) {
  return WrapPacket(JoinFields({u"01", u"11", u"02", usersField}), QStringLiteral("1F"));
}

QString MakeUserJoinedPacket(const QString& nickname, const QString& room) {
  return WrapPacket(JoinFields({u"01", u"15", u"02", nickname, room}), QStringLiteral("9D"));
}

// {"Ann", "Bob"} gives "Ann/Bob/", and no entries give an empty field. Entries are not checked
// here, so one holding "/" would read as two.
QString SlashTerminatedList(const QStringList& entries) {
  QString field;
  for (const QString& entry : entries) {
    field += entry;
    field += u'/';
  }
  return field;
}

QString RoomListEntry(const QString& room, qsizetype users) {
  QString entry = room;
  entry += QStringLiteral(" (");
  entry += QString::number(users);
  entry += u')';
  return entry;
}

}  // namespace yarnek::server
