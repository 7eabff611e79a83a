#pragma once
// The room window's view of the session's one state: whether the server has
// the user in the room the window shows, and the user's own moves into and
// out of rooms, which that state hears of before anything is sent.

#include <QString>

namespace yarnek {

class RoomPresence {
 public:
  virtual ~RoomPresence() = default;
  // The server has the user in the room the window shows, so a message typed
  // there reaches it. Not so while the session is lost or coming back, nor
  // when the room was gone on the return, nor on a new Login's connection.
  virtual bool inRoom() const = 0;
  // The user took the room window into `room`.
  virtual void userEntered(const QString& room) = 0;
  // The user leaves the room (Logout, Change Rooms, the close box); told
  // first, before anything is sent and events may run.
  virtual void userLeaving() = 0;
};

}  // namespace yarnek
