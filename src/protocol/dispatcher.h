#pragma once
// HandlePacket: the one entry point for every packet the server sends.

#include <QString>
#include <QStringView>

namespace yarnek {

// The one send operation: it sends only while connected, and may let pending
// events run before it returns. True when the packet was handed to the socket.
class PacketSender {
 public:
  virtual ~PacketSender() = default;
  virtual bool SendToServer(const QString& packet) = 0;
};

// The branches other subsystems own. Views are valid only during the call.
class PacketReceiver {
 public:
  virtual ~PacketReceiver() = default;
  virtual void roomListArrived(QStringView roomList) = 0;                                  // field 5
  virtual void userListArrived(QStringView users) = 0;                                     // field 6
  virtual void roomMessageArrived(QStringView sender, QStringView text, QStringView room) = 0;  // 6, 8, 9
  virtual void userJoinedArrived(QStringView nickname, QStringView room) = 0;              // 6, 7
  virtual void leaveRoomArrived(QStringView nickname, QStringView room) = 0;               // 7, 9
  virtual void privateMessageArrived(QStringView sender, QStringView text) = 0;            // 6, 9
  virtual void typingNoticeArrived(QStringView sender) = 0;                                // 6
};

// Splits one packet at every separator, forms the dispatch key from fields 2
// and 4, and runs the branch of the first matching key. A packet with fewer
// fields than its branch reads is dropped, the same for every kind; a key that
// matches nothing is ignored. Fields 0 and 1 are never examined.
void HandlePacket(QStringView packet, PacketSender& sender, PacketReceiver& receiver);

}  // namespace yarnek
