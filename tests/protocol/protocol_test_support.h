#pragma once
// Packet spelling and recording fakes shared by the protocol tests.

#include "protocol/dispatcher.h"
#include "protocol/packets.h"
#include "qt_printers.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace yarnek::test {

// Fields joined by the separator; with finalSeparator every field is followed
// by one, as the client and the server write their packets.
inline QString packetOf(std::initializer_list<QStringView> fields, bool finalSeparator = true) {
  QString out;
  bool first = true;
  for (QStringView field : fields) {
    if (!first && !finalSeparator) out += FieldSeparator;
    out += field;
    if (finalSeparator) out += FieldSeparator;
    first = false;
  }
  return out;
}

inline QStringList fieldsOf(const QString& packet) {
  return packet.split(FieldSeparator.toString());
}

// Records every branch call as one line, in order.
class RecordingReceiver : public PacketReceiver {
 public:
  QStringList calls;

  void roomListArrived(QStringView roomList) override { add(u"roomList", {roomList}); }
  void userListArrived(QStringView users) override { add(u"userList", {users}); }
  void roomMessageArrived(QStringView sender, QStringView text, QStringView room) override {
    add(u"roomMessage", {sender, text, room});
  }
  void userJoinedArrived(QStringView nickname, QStringView room) override { add(u"userJoined", {nickname, room}); }
  void leaveRoomArrived(QStringView nickname, QStringView room) override { add(u"leaveRoom", {nickname, room}); }
  void privateMessageArrived(QStringView sender, QStringView text) override {
    add(u"privateMessage", {sender, text});
  }
  void typingNoticeArrived(QStringView sender) override { add(u"typingNotice", {sender}); }

 private:
  void add(QStringView branch, std::initializer_list<QStringView> args) {
    QString line = branch.toString();
    line += u'(';
    bool first = true;
    for (QStringView arg : args) {
      if (!first) line += u'|';
      line += arg;
      first = false;
    }
    line += u')';
    calls << line;
  }
};

class RecordingSender : public PacketSender {
 public:
  QStringList sent;
  bool SendToServer(const QString& packet) override {
    sent << packet;
    return true;
  }
};

}  // namespace yarnek::test
