#include "client/reconnection.h"

#include "protocol/packets.h"
#include "rooms/room_list.h"

#include <utility>

namespace yarnek {

Reconnection::Reconnection(ui::Toolkit& toolkit, Session& session, RoomChat& roomChat,
                           ConversationTable& conversations, RetrySchedule schedule, Chance chance)
    : toolkit_(toolkit),
      session_(session),
      roomChat_(roomChat),
      conversations_(conversations),
      schedule_(schedule),
      chance_(std::move(chance)),
      retryTimer_(toolkit.createTimer(schedule.first, [this] { attemptNow(); })) {}

Reconnection::~Reconnection() {
  if (retrying_) toolkit_.watchNetworkReturn({});
}

bool Reconnection::roomListArrived(QStringView rooms) {
  userLeft_ = false;
  if (!outage_) return false;
  const Outage outage = *std::exchange(outage_, std::nullopt);
  const bool automatic = retrying_;
  stopRetrying();

  const auto away =
      std::chrono::duration_cast<std::chrono::seconds>(toolkit_.monotonicNow() - outage.since);
  roomChat_.connectionBack(away);
  conversations_.connectionBack(away);

  if (!automatic || !outage.room || !roomListHolds(rooms, *outage.room)) return false;
  session_.SendToServer(MakeJoinRoomPacket(*outage.room, session_.MyNick()));
  return true;
}

void Reconnection::userLeft() {
  userLeft_ = true;
  stopRetrying();
}

void Reconnection::connectionLost(bool wasLoggedIn) {
  if (retrying_) {  // an attempt failed after it connected: the server refused the Login or went again
    roomChat_.markUndelivered();
    conversations_.markUndelivered();
    retryLater();
    return;
  }
  if (outage_) {  // the user's own attempt, while the windows still wait for the return
    roomChat_.markUndelivered();
    conversations_.markUndelivered();
    return;
  }
  const bool reconnect = wasLoggedIn && !userLeft_;
  if (reconnect) outage_ = Outage{toolkit_.monotonicNow(), roomChat_.shownRoom()};
  roomChat_.connectionLost(reconnect);
  conversations_.connectionLost(reconnect);
  if (!reconnect) return;
  retrying_ = true;
  attempt_ = 0;
  // Only while retrying: the watch reaches the system bus and loads Qt's
  // network backend, which a session that never loses its connection needs
  // neither at start nor while it lasts.
  toolkit_.watchNetworkReturn([this] { networkMayBeBack(); });
  retryLater();
}

void Reconnection::connectFailed() {
  if (retrying_) retryLater();
}

void Reconnection::loginClicked() {
  userLeft_ = false;
  stopRetrying();
}

void Reconnection::retryLater() {
  retryTimer_->setInterval(schedule_.delay(attempt_++, chance_()));
  retryTimer_->setEnabled(true);
}

void Reconnection::attemptNow() {
  retryTimer_->setEnabled(false);
  session_.reconnect();
}

// Only while waiting: an attempt under way is left to finish.
void Reconnection::networkMayBeBack() {
  if (!retrying_ || !retryTimer_->isEnabled()) return;
  attempt_ = 0;
  attemptNow();
}

void Reconnection::stopRetrying() {
  if (retrying_) toolkit_.watchNetworkReturn({});
  retrying_ = false;
  attempt_ = 0;
  if (retryTimer_->isEnabled()) retryTimer_->setEnabled(false);
}

}  // namespace yarnek
