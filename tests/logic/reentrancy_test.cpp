// Sending and modal dialogs let events run, so packets are handled, and the
// user closes windows, in the middle of a handler.

#include "client_fixture.h"

#include <functional>

namespace yarnek::test {
namespace {

using Reentrancy = ClientTest;

TEST_F(Reentrancy, RoomListArrivingWhileJoinSends) {
  const struct {
    const char* name;
    bool userClosesList;
  } cases[] = {{"list replaced", false}, {"list closed, then a new one", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoggedInClient fresh;
    fresh.socket.arrive(roomListPacket("Lobby (1)/"));
    fresh.toolkit.rooms()->rooms.select(1);
    // The callback runs inside the pump that follows the join's send, so the handler is still
    // halfway through when its list is refilled, or closed and loaded anew.
    fresh.toolkit.duringNextPump([&] {
      if (c.userClosesList) fresh.toolkit.userClosesRoomsWindow();
      fresh.socket.arrive(roomListPacket("Other (3)/"));
    });
    fresh.toolkit.sinks().rooms->roomsDoubleClicked();

    EXPECT_TRUE(noCallsOnDestroyedRoomList(fresh.toolkit.log.calls()));
    EXPECT_EQ(fresh.socket.sent(), QStringList{MakeJoinRoomPacket("Lobby", "me")});
    // During the send the list came to hold just "Other (3)", so the caption can say Lobby only
    // because the room's name was read before the send.
    EXPECT_EQ(fresh.chat().caption(), "Chat Room -- Lobby");
    EXPECT_TRUE(fresh.chat().isVisible());
    EXPECT_EQ(fresh.toolkit.rooms(), nullptr) << "the join takes the list away";
  }
}

TEST_F(Reentrancy, RoomMessageArrivingWhileSendingIsWrittenFirst) {
  join("Lobby");
  const QString before = transcript();
  // The user's own line is written after the send returns, and the packet is handled within that
  // send, so Ann's line lands above it although Enter was pressed first.
  toolkit.duringNextPump([&] { socket.arrive(roomMessagePacket("Ann", "first", "Lobby")); });
  typeAndPressEnter("second");
  EXPECT_EQ(transcript().sliced(before.size()), "Ann: first\r\nme: second\r\n");
}

// The user's own keys and clicks in the room window, handled while the
// message goes out: the message goes out once, and what they typed meanwhile
// stays in the box as the start of the next message.
TEST_F(Reentrancy, TheRoomWindowsOwnEventsWhileItsMessageGoesOut) {
  // Unlike typeAndPressEnter this leaves the box as it is and does not check the key, so it can
  // press Enter on whatever the box holds in mid-send.
  const auto pressEnter = [](LoggedInClient& c) {
    int key = ui::KeyEnter;
    c.toolkit.sinks().chat->sendBoxKeyDown(key, 0);
  };
  const struct {
    const char* what;
    std::function<void(LoggedInClient&)> during;
    QString composeAfter;
  } cases[] = {
      {"Enter pressed again", pressEnter, ""},
      {"Send clicked again", [](LoggedInClient& c) { c.toolkit.sinks().chat->sendClicked(); }, ""},
      {"keys typed", [](LoggedInClient& c) { c.chat().compose.type("hello, and more"); }, ", and more"},
      {"keys typed, then Enter",
       [&](LoggedInClient& c) {
         // type() gives the box its whole new text. Once "hello" has gone out, that prefix is cut
         // off and "!" remains; the Enter pressed meanwhile sends neither text.
         c.chat().compose.type("hello!");
         pressEnter(c);
       },
       "!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoggedInClient fresh;
    fresh.join("Lobby");
    fresh.socket.clearSent();
    const QString before = fresh.transcript();
    fresh.toolkit.duringNextPump([&] { c.during(fresh); });
    fresh.typeAndPressEnter("hello");

    EXPECT_EQ(fresh.socket.sent(), QStringList{MakeRoomMessagePacket("me", "hello", "Lobby")});
    EXPECT_EQ(fresh.transcript().sliced(before.size()), "me: hello\r\n");
    EXPECT_EQ(fresh.chat().compose.text(), c.composeAfter);
    // The button follows what is left in the box: enabled for ", and more" and "!", disabled for
    // the two cases that end empty.
    EXPECT_EQ(fresh.chat().send.isEnabled(), !c.composeAfter.isEmpty());
  }
}

TEST_F(Reentrancy, UserClosesTheListInsideTheCreateRoomBox) {
  socket.arrive(roomListPacket("Lobby (1)/"));
  toolkit.inputBoxAnswers = {"Fun"};
  // The input box is the first thing to pump here, so the list is gone before the answer "Fun" is
  // used.
  toolkit.duringNextPump([&] { toolkit.userClosesRoomsWindow(); });
  toolkit.sinks().rooms->createRoomClicked();

  EXPECT_EQ(socket.sent(), QStringList{MakeCreateRoomPacket("Fun")}) << "the user did confirm the name";
  EXPECT_TRUE(noCallsOnDestroyedRoomList(toolkit.log.calls()));
  EXPECT_EQ(toolkit.rooms(), nullptr) << "a closed list is not brought back";
}

TEST_F(Reentrancy, AListThatComesBackDuringTheCreateRoomSendGetsTheEntry) {
  socket.arrive(roomListPacket("Lobby (1)/"));
  toolkit.inputBoxAnswers = {"Fun"};
  toolkit.duringNextPump([&] {  // inside the input box: the next pump is the send's
    // Registered from within the first callback, so it waits for the send's pump instead of
    // running inside the input box.
    toolkit.duringNextPump([&] {
      toolkit.userClosesRoomsWindow();
      socket.arrive(roomListPacket("Lobby (2)/"));
    });
  });
  toolkit.sinks().rooms->createRoomClicked();

  EXPECT_TRUE(noCallsOnDestroyedRoomList(toolkit.log.calls()));
  // The entry goes to the list that is present after the send: "Lobby (2)" from the new packet,
  // then "Fun (0)" added to it.
  EXPECT_EQ(toolkit.rooms()->rooms.nodes(), (QStringList{"Lobby (2)", "Fun (0)"}));
}

}  // namespace
}  // namespace yarnek::test
