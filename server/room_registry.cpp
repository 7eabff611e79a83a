#include "server/room_registry.h"

#include "server/nickname_rules.h"
#include "server/protocol/server_packets.h"

namespace yarnek::server {

bool RoomRegistry::isValidRoomName(const QString& name) {
  return !name.isEmpty() && name.size() <= kMaxNameLength && !name.contains(u'/') &&
         !name.contains(QStringLiteral(" ("));
}

RoomRegistry::AddResult RoomRegistry::canAdd(const QString& name, const QString& key) const {
  if (!isValidRoomName(name)) return AddResult::Invalid;
  if (byName_.contains(key)) return AddResult::Exists;
  if (roomCount() >= maxRooms_) return AddResult::Full;
  return AddResult::Added;
}

RoomRegistry::RoomIt RoomRegistry::add(const QString& name, const QString& key) {
  const RoomIt room = rooms_.insert(rooms_.end(), Room{name, key, {}, false, std::nullopt});
  byName_.insert(key, room);
  return room;
}

void RoomRegistry::remove(RoomIt room) {
  byName_.remove(room->key);
  rooms_.erase(room);
}

RoomRegistry::AddResult RoomRegistry::addPermanentRoom(const QString& name) {
  const QString key = foldedName(name);
  const AddResult result = canAdd(name, key);
  if (result == AddResult::Added) add(name, key)->permanent = true;
  return result;
}

RoomRegistry::AddResult RoomRegistry::createRoom(SessionId creator, const QString& name) {
  if (!isValidRoomName(name)) return AddResult::Invalid;
  const QString key = foldedName(name);
  if (byName_.contains(key)) return AddResult::Exists;
  // The earlier room's place is the new one's, also at the limit.
  releaseHeld(creator);
  const AddResult result = canAdd(name, key);
  if (result != AddResult::Added) return result;
  const RoomIt room = add(name, key);
  room->heldBy = creator;
  held_.insert(creator, room);
  return result;
}

RoomRegistry::JoinResult RoomRegistry::join(SessionId user, const QString& room) {
  JoinResult result;
  const QString key = foldedName(room);
  const auto seat = seats_.constFind(user);
  if (seat != seats_.cend() && seat->room->name == room) {
    // A rejoin: the others see a leave and a join; the room never empties.
    const RoomIt same = seat->room;
    same->members.erase(seat->member);
    this->seat(user, same);
    result.left = same->name;
    result.joined = true;
    return result;
  }

  result.left = leave(user);
  RoomIt target;
  if (const auto found = byName_.constFind(key); found != byName_.cend()) {
    target = *found;
    if (target->name != room) {
      result.refusal = AddResult::SpeltOtherwise;
      result.spelt = target->name;
      return result;
    }
  } else {
    result.refusal = canAdd(room, key);
    if (result.refusal != AddResult::Added) return result;
    target = add(room, key);
  }
  if (target->heldBy) {
    held_.remove(*target->heldBy);
    target->heldBy.reset();
  }
  this->seat(user, target);
  result.joined = true;
  return result;
}

void RoomRegistry::seat(SessionId user, RoomIt room) {
  seats_.insert(user, Seat{room, room->members.insert(room->members.end(), user)});
}

std::optional<QString> RoomRegistry::leave(SessionId user) {
  const auto seat = seats_.constFind(user);
  if (seat == seats_.cend()) return std::nullopt;
  // The iterator is copied since erasing the seat invalidates it, and the name is copied below
  // since remove() destroys the room.
  const RoomIt room = seat->room;
  room->members.erase(seat->member);
  seats_.erase(seat);
  QString name = room->name;
  if (room->members.empty() && !room->permanent) remove(room);
  return name;
}

std::optional<QString> RoomRegistry::removeUser(SessionId user) {
  releaseHeld(user);
  return leave(user);
}

void RoomRegistry::releaseHeld(SessionId user) {
  const auto held = held_.constFind(user);
  if (held == held_.cend()) return;
  const RoomIt room = *held;
  held_.erase(held);
  remove(room);  // held rooms have nobody in them
}

std::optional<QString> RoomRegistry::roomOf(SessionId user) const {
  const auto seat = seats_.constFind(user);
  if (seat == seats_.cend()) return std::nullopt;
  return seat->room->name;
}

bool RoomRegistry::isIn(SessionId user, const QString& room) const {
  const auto seat = seats_.constFind(user);
  if (seat == seats_.cend()) return false;
  return seat->room->name == room;
}

const std::list<SessionId>& RoomRegistry::members(const QString& room) const {
  static const std::list<SessionId> kNobody;
  const auto found = byName_.constFind(foldedName(room));
  return found == byName_.cend() || (*found)->name != room ? kNobody : (*found)->members;
}

QStringList RoomRegistry::roomListEntries() const {
  QStringList entries;
  entries.reserve(roomCount());
  for (const Room& room : rooms_) entries.append(RoomListEntry(room.name, static_cast<qsizetype>(room.members.size())));
  return entries;
}

}  // namespace yarnek::server
