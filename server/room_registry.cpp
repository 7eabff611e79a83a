#include "server/room_registry.h"

#include "server/protocol/server_packets.h"

namespace yarnek::server {

bool RoomRegistry::isValidRoomName(const QString& name) {
  return !name.isEmpty() && name.size() <= kMaxNameLength && !name.contains(u'/') &&
         !name.contains(QStringLiteral(" ("));
}

RoomRegistry::AddResult RoomRegistry::addRoom(const QString& name) {
  if (!isValidRoomName(name)) return AddResult::Invalid;
  if (find(name) != nullptr) return AddResult::Exists;
  if (rooms_.size() >= maxRooms_) return AddResult::Full;
  rooms_.append(Room{name, {}});
  return AddResult::Added;
}

bool RoomRegistry::contains(const QString& name) const { return find(name) != nullptr; }

RoomRegistry::JoinResult RoomRegistry::join(SessionId user, const QString& room) {
  JoinResult result;
  if (find(room) == nullptr && addRoom(room) != AddResult::Added) return result;
  result.left = leave(user);
  find(room)->members.append(user);
  result.joined = true;
  return result;
}

std::optional<QString> RoomRegistry::leave(SessionId user) {
  for (Room& room : rooms_) {
    if (room.members.removeOne(user)) return room.name;
  }
  return std::nullopt;
}

std::optional<QString> RoomRegistry::roomOf(SessionId user) const {
  for (const Room& room : rooms_) {
    if (room.members.contains(user)) return room.name;
  }
  return std::nullopt;
}

QList<SessionId> RoomRegistry::members(const QString& room) const {
  const Room* found = find(room);
  return found ? found->members : QList<SessionId>{};
}

QStringList RoomRegistry::roomListEntries() const {
  QStringList entries;
  entries.reserve(rooms_.size());
  for (const Room& room : rooms_) entries.append(RoomListEntry(room.name, room.members.size()));
  return entries;
}

RoomRegistry::Room* RoomRegistry::find(const QString& name) {
  for (Room& room : rooms_) {
    if (room.name == name) return &room;
  }
  return nullptr;
}

const RoomRegistry::Room* RoomRegistry::find(const QString& name) const {
  for (const Room& room : rooms_) {
    if (room.name == name) return &room;
  }
  return nullptr;
}

}  // namespace yarnek::server
