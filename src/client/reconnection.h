#pragma once
// The session's one state: logged in, in a room, or coming back after the
// network went away. Every other part asks this what holds: the room window
// whether a message reaches the room, the packet router what becomes of a
// room list, the notifications whether the room window is still the user's.
//
// Coming back: when a session that had logged in is lost without the user
// asking, the client connects again by itself on the retry schedule, logs in
// with the same nickname, and rejoins the room the user was in if the server
// still lists it (otherwise the room list shows, without the keyboard, and
// the room window says the room is gone). Every window keeps its transcript
// and is told once of the loss and once of the return, with how long the
// connection was gone. Nothing the user sent is ever sent again by itself.
//
// A room list on the screen goes with the connection it came from: its rooms
// cannot be entered on another, and coming back brings a list of its own.
//
// The user's own Login, Logout, Change Rooms and the room window's close box
// end the retrying; a first Login of the user's that fails starts none. While
// waiting, only the retry timer runs; a wake from sleep or the network
// coming back tries at once.
//
// Every change of phase is made before anything that lets events run (a
// send), so a packet dispatched inside it finds the phase it belongs to.

#include "chat/room_chat.h"
#include "chat/room_presence.h"
#include "client/retry_schedule.h"
#include "login/session.h"
#include "private/conversation_table.h"
#include "rooms/room_list.h"
#include "ui/toolkit.h"

#include <QString>
#include <QStringView>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace yarnek {

class Reconnection final : public ConnectionListener, public RoomPresence {
 public:
  enum class Phase {
    Idle,              // nothing to come back to: at start, after the user left, after their own Login failed
    LoggingIn,         // the user's own Login, until its room list or its failure
    LoggedIn,          // the server answered with its room list; the user is in no room
    InRoom,            // the server has the user in the room the window shows
    Waiting,           // lost; the retry timer runs
    Connecting,        // an attempt's connect is under way
    AwaitingRoomList,  // the attempt's Login went out; bounded by kLoginAnswerBound
    Rejoining,         // JoinRoom went out for the room the user was in; bounded by kRejoinBound
  };

  // What becomes of a room list that arrived.
  enum class RoomListUse {
    Show,                   // the user's own step asked for it, or the server sent it
    ShowWithoutActivating,  // an attempt's answer without the user's room
    Taken,                  // an attempt's answer, used to rejoin the room
  };

  // An attempt whose Login the server has not answered by then has failed:
  // a server that still holds the nickname, or one that hangs, says nothing.
  static constexpr std::chrono::seconds kLoginAnswerBound{20};
  // A server that never confirms a rejoin with its user list is taken to
  // have the user in the room by then, as after any join.
  static constexpr std::chrono::seconds kRejoinBound{20};

  // A number in [0, 1) for each wait: where it falls between half the nominal wait and the whole.
  using Chance = std::function<double()>;

  Reconnection(ui::Toolkit& toolkit, Session& session, RoomList& roomList, RoomChat& roomChat,
               ConversationTable& conversations, RetrySchedule schedule, Chance chance);
  ~Reconnection() override;
  Reconnection(const Reconnection&) = delete;
  Reconnection& operator=(const Reconnection&) = delete;

  Phase phase() const { return phase_; }

  // A room list arrived: the session is logged in.
  RoomListUse roomListArrived(QStringView rooms);
  // A user list arrived: while rejoining, the server's confirmation.
  void userListArrived();

  // RoomPresence
  bool inRoom() const override;
  void userEntered(const QString& room) override;
  void userLeaving() override;

  // ConnectionListener
  void connected() override;
  void connectionLost(bool wasLoggedIn) override;
  void connectFailed() override;
  void loginClicked() override;

 private:
  // Moves to `next`: the timer stops, and the network watch follows.
  void enter(Phase next);
  void beginOutage();
  void endOutage();
  void waitForNextAttempt();
  void attemptNow();
  void timerElapsed();
  void networkMayBeBack();
  void armTimer(std::chrono::milliseconds interval);
  // The user is in no room, and none is to be gone back into.
  void forgetRoom();
  // Closes the attempt's connection; what went out on it did not arrive.
  void abandonAttempt();

  ui::Toolkit& toolkit_;
  Session& session_;
  RoomList& roomList_;
  RoomChat& roomChat_;
  ConversationTable& conversations_;
  const RetrySchedule schedule_;
  const Chance chance_;
  // The one timer: the wait before an attempt, or an attempt's bound.
  std::unique_ptr<ui::Timer> timer_;
  Phase phase_ = Phase::Idle;
  // The room the user is in, or was in when the session was lost and is to
  // be taken back into.
  std::optional<QString> room_;
  // The connection the server has the user in room_ on: a Login of the
  // user's own keeps the room reachable until its connect closes it.
  std::optional<quint64> roomConnection_;
  // From the server's last word before the loss until the session is logged in again.
  std::optional<std::chrono::steady_clock::time_point> lostSince_;
  int attempt_ = 0;  // attempts since the loss, or since the network came back
};

}  // namespace yarnek
