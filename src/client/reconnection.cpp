#include "client/reconnection.h"

#include "protocol/packets.h"
#include "rooms/room_list.h"

#include <utility>

namespace yarnek {
namespace {

using Phase = Reconnection::Phase;

// The phases in which the client itself is getting a connection back, and a
// wake from sleep or the network's return is worth hearing of.
bool retrying(Phase phase) {
  return phase == Phase::Waiting || phase == Phase::Connecting || phase == Phase::AwaitingRoomList;
}

}  // namespace

Reconnection::Reconnection(ui::Toolkit& toolkit, Session& session, RoomList& roomList, RoomChat& roomChat,
                           ConversationTable& conversations, RetrySchedule schedule, Chance chance)
    : toolkit_(toolkit),
      session_(session),
      roomList_(roomList),
      roomChat_(roomChat),
      conversations_(conversations),
      schedule_(schedule),
      chance_(std::move(chance)),
      timer_(toolkit.createTimer(schedule.first, [this] { timerElapsed(); })) {}

Reconnection::~Reconnection() {
  if (retrying(phase_)) toolkit_.watchNetworkReturn({});
}

// --- what the server answers

Reconnection::RoomListUse Reconnection::roomListArrived(QStringView rooms) {
  switch (phase_) {
    case Phase::AwaitingRoomList:
      endOutage();
      if (room_ && roomListHolds(rooms, *room_)) {
        enter(Phase::Rejoining);
        armTimer(kRejoinBound);
        session_.SendToServer(MakeJoinRoomPacket(*room_, session_.MyNick()));
        return RoomListUse::Taken;
      }
      [[fallthrough]];
    case Phase::Rejoining:  // a join the server refused is answered with its room list
      enter(Phase::LoggedIn);
      if (const std::optional<QString> room = std::exchange(room_, std::nullopt)) roomChat_.roomGone(*room);
      // Nothing the server does moves the keyboard: the user may be typing elsewhere.
      return RoomListUse::ShowWithoutActivating;
    case Phase::Idle:
    case Phase::LoggingIn:
      enter(Phase::LoggedIn);
      forgetRoom();
      endOutage();
      return RoomListUse::Show;
    case Phase::LoggedIn:
    case Phase::InRoom:
    case Phase::Waiting:
    case Phase::Connecting:
      break;
  }
  return RoomListUse::Show;
}

// The server answers a join with the room's user list.
void Reconnection::userListArrived() {
  if (phase_ != Phase::Rejoining) return;
  enter(Phase::InRoom);
  roomConnection_ = session_.liveConnection();
}

// --- the room window

bool Reconnection::inRoom() const {
  if (phase_ != Phase::InRoom && phase_ != Phase::LoggingIn) return false;
  return roomConnection_ && roomConnection_ == session_.liveConnection();
}

void Reconnection::userEntered(const QString& room) {
  room_ = room;
  if (retrying(phase_)) return;  // taken back into it on the return
  enter(Phase::InRoom);
  roomConnection_ = session_.liveConnection();
}

void Reconnection::userLeaving() {
  if (phase_ == Phase::Connecting || phase_ == Phase::AwaitingRoomList) abandonAttempt();
  enter(Phase::Idle);
  forgetRoom();
}

// --- the connection

void Reconnection::connected() {
  if (phase_ != Phase::Connecting) return;
  enter(Phase::AwaitingRoomList);
  armTimer(kLoginAnswerBound);
}

void Reconnection::connectionLost(bool wasLoggedIn) {
  // Whatever comes next, the rooms listed on that connection cannot be entered
  // on it; coming back brings a list of its own.
  roomList_.connectionEnded();
  switch (phase_) {
    case Phase::Connecting:
    case Phase::AwaitingRoomList:
    case Phase::Rejoining:  // an attempt that connected failed: the server refused the Login or went again
      roomChat_.markUndelivered();
      conversations_.markUndelivered();
      waitForNextAttempt();
      return;
    case Phase::LoggedIn:
    case Phase::InRoom:
      if (wasLoggedIn) {
        beginOutage();
        return;
      }
      break;
    case Phase::Idle:
    case Phase::LoggingIn:
    case Phase::Waiting:
      break;
  }
  if (phase_ != Phase::Idle) {
    enter(Phase::Idle);
    forgetRoom();
  }
  if (lostSince_) {  // the user's own attempt, while the windows still wait for the return
    roomChat_.markUndelivered();
    conversations_.markUndelivered();
    return;
  }
  roomChat_.connectionLost(false);
  conversations_.connectionLost(false);
}

void Reconnection::connectFailed() {
  if (phase_ == Phase::Connecting) {
    waitForNextAttempt();
  } else if (phase_ == Phase::LoggingIn) {
    enter(Phase::Idle);
    forgetRoom();
    // The Login closed the connection a list on the screen came from.
    roomList_.connectionEnded();
  }
}

void Reconnection::loginClicked() {
  // The attempt's connect would otherwise finish during the Login's pause,
  // under the nickname just typed, on a connection about to be dropped.
  if (phase_ == Phase::Connecting || phase_ == Phase::AwaitingRoomList) abandonAttempt();
  // The room stays reachable until the Login's connect closes its connection.
  if (phase_ != Phase::InRoom) {
    forgetRoom();
  }
  enter(Phase::LoggingIn);
}

// --- coming back

void Reconnection::beginOutage() {
  // A silent connection is given up seconds after it fell silent: the time
  // away counts from the server's last word, not from when the loss was noticed.
  lostSince_ = session_.lastHeardFrom();
  if (phase_ != Phase::InRoom) room_.reset();
  roomConnection_.reset();  // the connection it was joined on is gone
  attempt_ = 0;
  waitForNextAttempt();
  roomChat_.connectionLost(true);
  conversations_.connectionLost(true);
}

void Reconnection::endOutage() {
  if (!lostSince_) return;
  const auto away =
      std::chrono::duration_cast<std::chrono::seconds>(toolkit_.monotonicNow() - *std::exchange(lostSince_, {}));
  roomChat_.connectionBack(away);
  conversations_.connectionBack(away);
}

void Reconnection::waitForNextAttempt() {
  enter(Phase::Waiting);
  armTimer(schedule_.delay(attempt_++, chance_()));
}

void Reconnection::attemptNow() {
  enter(Phase::Connecting);
  session_.reconnect();
}

void Reconnection::timerElapsed() {
  switch (phase_) {
    case Phase::Waiting:
      attemptNow();
      return;
    case Phase::AwaitingRoomList:  // no answer to the Login: the attempt failed
      abandonAttempt();
      session_.SetStatus(QStringLiteral("Connection Error"));
      waitForNextAttempt();
      return;
    case Phase::Rejoining:
      enter(Phase::InRoom);
      roomConnection_ = session_.liveConnection();
      return;
    case Phase::Idle:
    case Phase::LoggingIn:
    case Phase::LoggedIn:
    case Phase::InRoom:
    case Phase::Connecting:
      break;
  }
  timer_->setEnabled(false);
}

// Only while waiting: an attempt under way is left to finish.
void Reconnection::networkMayBeBack() {
  if (phase_ != Phase::Waiting) return;
  attempt_ = 0;
  attemptNow();
}

void Reconnection::abandonAttempt() {
  session_.abandonConnection();
  roomChat_.markUndelivered();
  conversations_.markUndelivered();
}

void Reconnection::forgetRoom() {
  room_.reset();
  roomConnection_.reset();
}

void Reconnection::armTimer(std::chrono::milliseconds interval) {
  timer_->setInterval(interval);
  timer_->setEnabled(true);
}

// Each phase arms the timer for itself. The network watch runs only while
// retrying: it reaches the system bus and loads Qt's network backend, which
// a session that never loses its connection needs neither at start nor
// while it lasts.
void Reconnection::enter(Phase next) {
  const bool watched = retrying(phase_);
  phase_ = next;
  if (timer_->isEnabled()) timer_->setEnabled(false);
  if (watched == retrying(next)) return;
  if (watched) {
    toolkit_.watchNetworkReturn({});
  } else {
    toolkit_.watchNetworkReturn([this] { networkMayBeBack(); });
  }
}

}  // namespace yarnek
