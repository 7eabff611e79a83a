#pragma once
// Coming back after the network went away. When a session that had logged in
// is lost without the user asking, the client connects again by itself on
// the retry schedule, logs in with the same nickname, and rejoins the room
// the user was in if the server still lists it (otherwise the room list
// shows). Every window keeps its transcript and is told once of the loss and
// once of the return, with how long the connection was gone. Nothing the
// user sent is ever sent again by itself.
//
// The user's own Login, Logout, Change Rooms and the room window's close box
// end the retrying; a first Login of the user's that fails starts none. While
// waiting, only the retry timer runs; a wake from sleep or the network
// coming back tries at once.

#include "chat/room_chat.h"
#include "client/retry_schedule.h"
#include "login/session.h"
#include "private/conversation_table.h"
#include "ui/toolkit.h"

#include <QString>
#include <QStringView>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace yarnek {

class Reconnection final : public ConnectionListener {
 public:
  // A number in [0, 1) for each wait: where it falls between half the nominal wait and the whole.
  using Chance = std::function<double()>;

  Reconnection(ui::Toolkit& toolkit, Session& session, RoomChat& roomChat, ConversationTable& conversations,
               RetrySchedule schedule, Chance chance);
  ~Reconnection() override;
  Reconnection(const Reconnection&) = delete;
  Reconnection& operator=(const Reconnection&) = delete;

  // A room list arrived: the session is logged in. True when it was taken
  // to rejoin the room the user was in, and the room list is left alone.
  bool roomListArrived(QStringView rooms);
  // The user left the room (Logout, Change Rooms, the close box).
  void userLeft();

  // ConnectionListener
  void connectionLost(bool wasLoggedIn) override;
  void connectFailed() override;
  void loginClicked() override;

 private:
  struct Outage {
    std::chrono::steady_clock::time_point since;
    std::optional<QString> room;  // the room the user was in
  };

  void retryLater();
  void attemptNow();
  void networkMayBeBack();
  void stopRetrying();

  ui::Toolkit& toolkit_;
  Session& session_;
  RoomChat& roomChat_;
  ConversationTable& conversations_;
  const RetrySchedule schedule_;
  const Chance chance_;
  std::unique_ptr<ui::Timer> retryTimer_;
  std::optional<Outage> outage_;  // from the loss until the session is logged in again
  int attempt_ = 0;               // attempts since the loss
  bool retrying_ = false;         // the client itself is bringing the session back
  bool userLeft_ = false;         // since the last room list
};

}  // namespace yarnek
