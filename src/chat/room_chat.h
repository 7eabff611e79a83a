#pragma once
// The room chat window frmChat: sending to the room, the user list, the room
// packets, and leaving the room (close box, Logout, Change Rooms). The joined
// room lives only in the window's title, "Chat Room -- " and the room name.

#include "chat/compose_box_sender.h"
#include "chat/earlier_history.h"
#include "chat/line_keeper.h"
#include "chat/room_presence.h"
#include "chat/unread_messages.h"
#include "login/session.h"
#include "ui/toolkit.h"

#include <QString>
#include <QStringView>

#include <chrono>
#include <functional>
#include <optional>

namespace yarnek {

class RoomChat : public ui::ChatWindowEvents {
 public:
  // Opens a private conversation with the nickname picked in the user list.
  using PrivateChatOpener = std::function<void(const QString& nickname)>;

  RoomChat(ui::Toolkit& toolkit, Session& session);

  void setPrivateChatOpener(PrivateChatOpener opener) { openPrivateChat_ = std::move(opener); }
  // The session's state, told of the user's entering and leaving and asked
  // whether a message can reach the room; without one, it always can.
  void setPresence(RoomPresence* presence) { presence_ = presence; }
  // Where the lines the window shows are kept.
  void setLineKeeper(LineKeeper* keeper) {
    kept_.setKeeper(keeper);
    earlier_.setKeeper(keeper);
  }
  // Where lines naming the user are counted while the window is not active.
  void setUnreadMessages(UnreadMessages* unread) { unread_ = unread; }

  // Takes the window into a room: title, empty transcript and user list, the
  // entered-room banner, shown.
  void enterRoom(const QString& room);

  // Branches of the dispatcher.
  void userListArrived(QStringView users);
  void roomMessageArrived(QStringView sender, QStringView text, QStringView room);
  void userJoinedArrived(QStringView nickname, QStringView room);
  void leaveRoomArrived(QStringView nickname, QStringView room);

  // Removes the first entry of the user list that matches after lower-casing.
  void RemoveUser(QStringView nickname);

  // The room the user is in: the window is shown and titled with a room.
  std::optional<QString> shownRoom();

  // The user asked for `window` (clicked its notification): the room window
  // comes forward only while the user is in the room, since lines typed into
  // it otherwise would go to a room they left. Nothing for any other window.
  void windowRequested(const ui::Window& window);

  // The connection was lost: messages that did not arrive are named, one
  // notice says so (and whether the client connects again by itself), and
  // the user list is emptied, since nobody can be seen any more.
  void connectionLost(bool reconnecting);
  // A connection lost again before the session was back: only the messages.
  void markUndelivered();
  // The session is back after `away`: one notice, where the loss was told.
  void connectionBack(std::chrono::seconds away);
  // The session came back but the server no longer lists `room`: the
  // window, still showing it, says that the user is in no room now.
  void roomGone(const QString& room);
  // A notice of the client's own for the window, if it shows a room; true if it did.
  bool tellNotice(const QString& notice);

  // ui::ChatWindowEvents
  void sendClicked() override;
  void sendBoxChanged() override;
  void sendBoxKeyDown(int& keyCode, int shift) override;
  void usersDoubleClicked() override;
  void aboutClicked() override;
  void logoutClicked() override;
  void changeRoomsClicked() override;
  void unloadRequested(bool& cancel) override;

 private:
  void send();
  void leaveRoom();
  // The window's transcript, its lines kept under the room it shows.
  Transcript transcript();
  bool isJoinedRoom(QStringView room);
  // Whether the user is in the room the window shows, so that it may come forward.
  bool holdsRoomOpen();
  bool isSomeoneElse(QStringView nickname) const;

  ui::Toolkit& toolkit_;
  Session& session_;
  PrivateChatOpener openPrivateChat_;
  RoomPresence* presence_ = nullptr;
  UnreadMessages* unread_ = nullptr;
  // The room entered, on the server it was entered on: what the window's
  // lines are kept under, worked out once a join rather than once a line.
  std::optional<history::Conversation> keptAs_;
  KeptWindowLines kept_;
  EarlierHistory earlier_;
  ComposeBoxSender composeSender_;
  bool lossTold_ = false;  // the transcript holds a loss notice not yet followed by a return
};

}  // namespace yarnek
