#pragma once
// The room list window frmRooms: the rooms the server lists, creating a room,
// and joining one by double-clicking it. The window is destroyed by a join or
// its close box and created again, empty, when next needed, so no reference
// to it is kept: it is fetched again after every call that lets events run.

#include "chat/room_chat.h"
#include "login/session.h"
#include "ui/toolkit.h"

#include <QStringView>

namespace yarnek {

// Whether a room list field (the RoomList packet's) names the room.
bool roomListHolds(QStringView rooms, QStringView room);

class RoomList : public ui::RoomsWindowEvents {
 public:
  RoomList(ui::Toolkit& toolkit, Session& session, RoomChat& roomChat);

  // How the window shows: activated when the user's own step asked for the
  // list, without the keyboard when the client came back by itself.
  enum class Showing { Activated, WithoutActivating };

  // The RoomList branch of the dispatcher: replaces the entries and shows the window.
  void roomListArrived(QStringView rooms, Showing showing = Showing::Activated);
  // The connection the list came from has ended, or the one meant to replace
  // it never came: its rooms can no longer be entered, so the window closes.
  void connectionEnded();

  // ui::RoomsWindowEvents
  void createRoomClicked() override;
  void roomsDoubleClicked() override;

 private:
  // The room named by the selected entry; empty when none is selected.
  QString selectedRoom();

  ui::Toolkit& toolkit_;
  Session& session_;
  RoomChat& roomChat_;
};

}  // namespace yarnek
