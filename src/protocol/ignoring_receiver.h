#pragma once
// A receiver whose branches do nothing: for a session whose arrivals nobody
// reads, such as a test or benchmark of one subsystem that drives it directly.

#include "protocol/dispatcher.h"

namespace yarnek {

class IgnoringReceiver : public PacketReceiver {
 public:
  void roomListArrived(QStringView) override {}
  void userListArrived(QStringView) override {}
  void roomMessageArrived(QStringView, QStringView, QStringView) override {}
  void userJoinedArrived(QStringView, QStringView) override {}
  void leaveRoomArrived(QStringView, QStringView) override {}
  void privateMessageArrived(QStringView, QStringView) override {}
  void typingNoticeArrived(QStringView) override {}
};

}  // namespace yarnek
