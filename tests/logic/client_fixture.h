#pragma once
// A whole client on the recording fakes, logged in as "me": tests play the
// user through the windows' events and the server through real packets.

#include "client/chat_client.h"
#include "protocol/packets.h"
#include "fake/fake_socket.h"
#include "fake/fake_toolkit.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <ostream>

namespace yarnek::test {

// What the server sends: the header, then every field followed by a separator.
inline QString serverPacket(std::initializer_list<QStringView> fields) {
  QString out = PacketHeader.toString();
  for (QStringView field : fields) {
    out += field;
    out += FieldSeparator;
  }
  return out;
}

inline QString roomListPacket(const QString& rooms) { return serverPacket({u"8B", u"1", u"00", rooms}); }
inline QString userListPacket(const QString& users) { return serverPacket({u"1F", u"1", u"11", u"1", users}); }
inline QString roomMessagePacket(const QString& sender, const QString& text, const QString& room) {
  return serverPacket({u"K9", u"99", u"23", u"02", sender, u"05", text, room});
}
inline QString userJoinedPacket(const QString& nickname, const QString& room) {
  return serverPacket({u"9D", u"1", u"15", u"1", nickname, room});
}
inline QString leaveRoomPacket(const QString& nickname, const QString& room) {
  return serverPacket({u"*JN/E", u"888", u"174", u"49", u"19", nickname, u"392", room});
}
inline QString privateMessagePacket(const QString& sender, const QString& recipient, const QString& text) {
  return serverPacket({u"*\u00AE", u"832", u"91", u"81", sender, u"18", recipient, text});
}

// Succeeds when nothing touches the room list between its destruction and its
// next creation (the fake keeps destroyed windows allocated, so only the log shows it).
inline ::testing::AssertionResult noCallsOnDestroyedRoomList(const QStringList& calls) {
  bool gone = true;  // there is no room list before the first one is loaded
  for (const QString& call : calls) {
    if (call == u"frmRooms.Unload" || call == u"frmRooms.UserClose") gone = true;
    else if (call == u"frmRooms.Load") gone = false;
    else if (gone && call.startsWith(u"frmRooms")) return ::testing::AssertionFailure() << call.toStdString();
  }
  return ::testing::AssertionSuccess();
}

// The user's three ways out of a room, each through the room window's events.
struct WayOutOfTheRoom {
  const char* name;
  void (*leave)(ui::ChatWindowEvents& chat);
};
inline constexpr WayOutOfTheRoom kWaysOutOfTheRoom[] = {
    {"close box",
     [](ui::ChatWindowEvents& chat) {
       bool cancel = false;
       chat.unloadRequested(cancel);
     }},
    {"Logout", [](ui::ChatWindowEvents& chat) { chat.logoutClicked(); }},
    {"Change Rooms", [](ui::ChatWindowEvents& chat) { chat.changeRoomsClicked(); }},
};

// A client that has logged in as "me" and is connected, with the log and the sent packets cleared.
struct LoggedInClient {
  LoggedInClient() {
    client.start();
    toolkit.login().nick.type(QStringLiteral("me"));
    toolkit.sinks().login->loginClicked();
    socket.acceptConnect();
    socket.clearSent();
    toolkit.log.clear();
  }

  // The server lists the room, the user double-clicks it.
  void join(const QString& room) {
    socket.arrive(roomListPacket(room + QStringLiteral(" (1)/")));
    toolkit.rooms()->rooms.select(1);
    toolkit.sinks().rooms->roomsDoubleClicked();
  }

  void typeAndPressEnter(const QString& text, int shift = 0) {
    toolkit.chat()->compose.type(text);
    int key = ui::KeyEnter;
    toolkit.sinks().chat->sendBoxKeyDown(key, shift);
    EXPECT_EQ(key, 0) << "Enter reaches the compose box";
  }

  fake::FakeChatView& chat() { return *toolkit.chat(); }
  QString transcript() { return chat().transcript.text(); }
  qsizetype mark() const { return toolkit.log.calls().size(); }
  QStringList callsSince(qsizetype from) const { return toolkit.log.since(from); }

  fake::FakeToolkit toolkit;
  fake::FakeSocket socket{toolkit.log};
  double chance = 0.5;  // where each wait before connecting again falls in its range
  ChatClient client{toolkit, socket,
                    ClientSettings{.defaultServer = QStringLiteral("127.0.0.1"), .chance = [this] { return chance; }}};
};

class ClientTest : public ::testing::Test, protected LoggedInClient {};

}  // namespace yarnek::test
