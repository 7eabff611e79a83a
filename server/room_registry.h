#pragma once
// The rooms and who is in each: rooms in the order they were created, members
// in the order they joined. A user is in at most one room. Two names are one
// room when they fold to the same name as nicknames do (foldedName): "Lobby",
// "lobby" and "LOBBY" are one room. A room has one spelling, the one its
// creator wrote, and is joined by that spelling only: clients compare a
// packet's room exactly with the name they joined, so every member knows the
// room by the same name, and each packet to a room is made once for all.
//
// Rooms the server was started with stay for as long as it runs. A room a
// user made goes when the last person in it leaves, so rooms never pile up
// to the limit for good. A room created with CreateRoom and not joined yet
// has nobody whose leaving would end it, so it is held by its creator: it
// goes when the creator's session ends, and a user holds at most one such
// room (creating another takes the earlier one's place). Once anyone joins
// it, it is an ordinary user room.
//
// Every operation on one user or one room costs the same however many rooms
// and users there are: rooms are found by name and users' seats by id, never
// by a scan.

#include "server/session_id.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <list>
#include <optional>

namespace yarnek::server {

// The longest room name the server takes on: every name is repeated in
// lists and packets to many clients, so its size is bounded.
inline constexpr qsizetype kMaxNameLength = 256;

class RoomRegistry {
 public:
  static constexpr qsizetype kDefaultMaxRooms = 1000;

  explicit RoomRegistry(qsizetype maxRooms = kDefaultMaxRooms) : maxRooms_(maxRooms) {}

  // Names a client could not join: empty, or holding "/" (it would split the
  // room list entry) or " (" (a client takes the name as the text before it);
  // and names longer than kMaxNameLength.
  static bool isValidRoomName(const QString& name);

  // SpeltOtherwise: a join of a name that folds to a room spelt otherwise.
  enum class AddResult { Added, Exists, Invalid, Full, SpeltOtherwise };
  // A room that stays for as long as the server runs.
  AddResult addPermanentRoom(const QString& name);
  // A room `creator` made and nobody has joined yet; it takes the place of
  // the one `creator` held before, if any.
  AddResult createRoom(SessionId creator, const QString& name);

  // Takes the user out of its room, then puts it in `room`, created if it is
  // missing. A JoinRoom follows the client's leaving its room, so the user
  // is out of its old room even when `room` could not be made; `left` names
  // that room. A join of the room the user is in puts it at the end of the
  // members, and `left` names that room too. `joined` is false (with
  // `refusal` saying why) when the room could not be made or is spelt
  // otherwise, which `spelt` then gives.
  struct JoinResult {
    bool joined = false;
    std::optional<QString> left;
    AddResult refusal = AddResult::Added;
    QString spelt;
  };
  JoinResult join(SessionId user, const QString& room);

  // Takes the user out of its room; returns that room, if any.
  std::optional<QString> leave(SessionId user);
  // The user's session ended: it leaves its room (returned, if any), and the
  // room it created and nobody joined goes.
  std::optional<QString> removeUser(SessionId user);

  // The user's room, named as its creator wrote it.
  std::optional<QString> roomOf(SessionId user) const;
  // Whether `room` is the room the user is in, spelt as it is.
  bool isIn(SessionId user, const QString& room) const;

  // In the order they joined; empty for a room that does not exist or is
  // spelt otherwise.
  const std::list<SessionId>& members(const QString& room) const;

  // "name (users)" for every room, in creation order.
  QStringList roomListEntries() const;
  qsizetype roomCount() const { return static_cast<qsizetype>(rooms_.size()); }
  qsizetype maxRooms() const { return maxRooms_; }

 private:
  struct Room {
    QString name;
    QString key;  // its folded name
    std::list<SessionId> members;
    bool permanent = false;
    std::optional<SessionId> heldBy;  // its creator, while nobody has joined it
  };
  using RoomIt = std::list<Room>::iterator;
  struct Seat {
    RoomIt room;
    std::list<SessionId>::iterator member;
  };

  AddResult canAdd(const QString& name, const QString& key) const;
  RoomIt add(const QString& name, const QString& key);
  void remove(RoomIt room);
  void releaseHeld(SessionId user);
  void seat(SessionId user, RoomIt room);

  std::list<Room> rooms_;  // in creation order; iterators stay valid
  QHash<QString, RoomIt> byName_;  // folded name -> room
  QHash<SessionId, Seat> seats_;
  QHash<SessionId, RoomIt> held_;  // creator -> its never-joined room
  qsizetype maxRooms_;
};

}  // namespace yarnek::server
