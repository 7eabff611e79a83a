#pragma once
// The rooms and who is in each: rooms in the order they were created, members
// in the order they joined. A user is in at most one room. Room names are
// compared exactly, letter case included, as clients compare them.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace yarnek::server {

using SessionId = quint64;

// The longest room name or nickname the server takes on: every name is
// repeated in lists and packets to many clients, so its size is bounded.
inline constexpr qsizetype kMaxNameLength = 256;

class RoomRegistry {
 public:
  static constexpr qsizetype kDefaultMaxRooms = 1000;

  explicit RoomRegistry(qsizetype maxRooms = kDefaultMaxRooms) : maxRooms_(maxRooms) {}

  // Names a client could not join: empty, or holding "/" (it would split the
  // room list entry) or " (" (a client takes the name as the text before it);
  // and names longer than kMaxNameLength.
  static bool isValidRoomName(const QString& name);

  enum class AddResult { Added, Exists, Invalid, Full };
  AddResult addRoom(const QString& name);
  bool contains(const QString& name) const;

  // Puts the user in the room (created if it is missing), leaving any other
  // room first; returns the room left, if any. False in `joined` when the
  // room could not be created.
  struct JoinResult {
    bool joined = false;
    std::optional<QString> left;
  };
  JoinResult join(SessionId user, const QString& room);

  // Takes the user out of its room; returns that room, if any.
  std::optional<QString> leave(SessionId user);

  std::optional<QString> roomOf(SessionId user) const;
  QList<SessionId> members(const QString& room) const;

  // "name (users)" for every room, in creation order.
  QStringList roomListEntries() const;

 private:
  struct Room {
    QString name;
    QList<SessionId> members;
  };
  Room* find(const QString& name);
  const Room* find(const QString& name) const;

  QList<Room> rooms_;
  qsizetype maxRooms_;
};

}  // namespace yarnek::server
