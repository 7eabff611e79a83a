// The room list: filling it from the server, creating a room, joining one.

#include "client_fixture.h"

#include <functional>

namespace yarnek::test {
namespace {

using RoomList = ClientTest;

TEST_F(RoomList, ShowsEveryPieceFollowedByASlash) {
  // A slash ends an entry: what comes after the last slash is dropped, so "tail" and "no slash"
  // give nothing, while the empty piece in "a//b/" is listed as an entry of its own.
  const struct {
    QString field;
    QStringList entries;
  } cases[] = {
      {"Lobby (3)/Fun (0)/tail", {"Lobby (3)", "Fun (0)"}},
      {"a//b/", {"a", "", "b"}},
      {"no slash", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field.toStdString());
    socket.arrive(roomListPacket(c.field));
    ASSERT_NE(toolkit.rooms(), nullptr);
    EXPECT_EQ(toolkit.rooms()->rooms.nodes(), c.entries);
    // Holds for the last two cases too: a packet without entries still brings up the window,
    // empty.
    EXPECT_TRUE(toolkit.rooms()->isVisible());
  }
}

TEST_F(RoomList, ANewListReplacesEverythingAndComesUpWhileChatting) {
  join("Lobby");
  const QString before = transcript();
  toolkit.inputBoxAnswers = {"Mine"};
  socket.arrive(roomListPacket("Old (1)/"));
  // Puts an entry for "Mine" into the old list, so the new packet has both a server entry and a
  // locally added one to wipe out.
  toolkit.sinks().rooms->createRoomClicked();
  socket.arrive(roomListPacket("New (2)/"));
  EXPECT_EQ(toolkit.rooms()->rooms.nodes(), QStringList{"New (2)"});
  EXPECT_TRUE(toolkit.rooms()->isVisible());
  EXPECT_TRUE(chat().isVisible());
  EXPECT_EQ(transcript(), before);
}

TEST_F(RoomList, OnePacketFillsAtMost32767Entries) {
  // One piece more than the limit, so the count shows that one was left out. The user list stops
  // at the same number.
  const QString field = QStringLiteral("x/").repeated(32768);
  socket.arrive(roomListPacket(field));
  EXPECT_EQ(toolkit.rooms()->rooms.count(), 32767);
  socket.arrive(userListPacket(field));
  EXPECT_EQ(chat().users.count(), 32767);
}

TEST_F(RoomList, CreateRoom) {
  const struct {
    const char* name;
    QString answer;
    bool connected;
    QStringList sent;
    QStringList entries;  // after "Lobby (1)"
    bool told;
  } cases[] = {
      {"cancel or empty answer", "", true, {}, {}, false},
      {"blanks are kept", "  ", true, {MakeCreateRoomPacket("  ")}, {"   (0)"}, false},
      {"disconnected: listed all the same", "Fun", false, {}, {"Fun (0)"}, false},
      {"no Windows-1252 byte: sent and listed as \"?\"", QString::fromUtf8("Łódź"), true,
       {MakeCreateRoomPacket(QString::fromUtf8("?ód?"))}, {QString::fromUtf8("?ód? (0)")}, false},
      {"separator: refused", QString::fromUtf8("a¥€b"), true, {}, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.connected) socket.dropConnection();
    socket.arrive(roomListPacket("Lobby (1)/"));
    socket.clearSent();
    const qsizetype from = mark();
    toolkit.inputBoxAnswers = {c.answer};
    toolkit.sinks().rooms->createRoomClicked();

    EXPECT_EQ(toolkit.log.since(from).first(),
              "InputBox=Please type the name of the room you want to create:|Create a room");
    EXPECT_EQ(socket.sent(), c.sent);
    EXPECT_EQ(toolkit.rooms()->rooms.nodes(), QStringList{"Lobby (1)"} + c.entries);
    EXPECT_EQ(toolkit.log.matching("MsgBox=").size(), c.told ? 1 : 0);
    toolkit.log.clear();
    if (!c.connected) {  // the user logs in again
      toolkit.sinks().login->loginClicked();
      socket.acceptConnect();
    }
  }
}

// A name holding the separator is refused, and the box comes back holding
// the name as typed, so it can be mended rather than typed again.
TEST_F(RoomList, ARefusedNameIsOfferedAgainForEditing) {
  const QString refused = QString::fromUtf8("a¥€b");
  const QString stillRefused = QString::fromUtf8("a¥€bc");
  const QString ask = "InputBox=Please type the name of the room you want to create:|Create a room";
  const struct {
    const char* name;
    std::deque<QString> answers;
    QStringList asked;
    int told;
    QStringList sent;
    QStringList entries;  // after "Lobby (1)"
  } cases[] = {
      {"mended", {refused, "ab"}, {ask, ask + u'|' + refused}, 1, {MakeCreateRoomPacket("ab")}, {"ab (0)"}},
      {"then cancelled", {refused, ""}, {ask, ask + u'|' + refused}, 1, {}, {}},
      {"refused twice", {refused, stillRefused, "x"}, {ask, ask + u'|' + refused, ask + u'|' + stillRefused}, 2,
       {MakeCreateRoomPacket("x")}, {"x (0)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    socket.arrive(roomListPacket("Lobby (1)/"));
    socket.clearSent();
    toolkit.log.clear();
    // One answer is used per box, so "refused twice" needs three: two that are refused and then
    // "x", which is sent.
    toolkit.inputBoxAnswers = c.answers;
    toolkit.sinks().rooms->createRoomClicked();

    // The part after the second bar is the text the box starts with: none at first, then the name
    // just refused, so the third box offers "a¥€bc" and not "a¥€b".
    EXPECT_EQ(toolkit.log.matching("InputBox="), c.asked);
    EXPECT_EQ(toolkit.log.matching("MsgBox=").size(), c.told);
    EXPECT_EQ(socket.sent(), c.sent);
    EXPECT_EQ(toolkit.rooms()->rooms.nodes(), QStringList{"Lobby (1)"} + c.entries);
  }
}

TEST_F(RoomList, JoinRunsItsStepsInOrder) {
  socket.arrive(roomListPacket("Fun -- Games (2)/Other (0)/"));
  // Entries count from 1, so this picks "Fun -- Games".
  toolkit.rooms()->rooms.select(1);
  const qsizetype from = mark();
  toolkit.sinks().rooms->roomsDoubleClicked();

  // The packet goes first. The chat window then gets its caption, empty text, empty user list and
  // banner before it is shown, and the room list and the login window go away last, so the user is
  // not left without a window in between.
  const QStringList expected = {
      "Ws.SendData=" + MakeJoinRoomPacket("Fun -- Games", "me"),
      "DoEvents",
      "frmChat.Load",
      "frmChat.Caption=Chat Room -- Fun -- Games",
      "frmChat.txtChat.Text=",
      "frmChat.lstUsers.Nodes.Clear",
      "frmChat.txtChat.SelStart=0",
      "frmChat.txtChat.SelBold=false",
      "frmChat.txtChat.SelColor=green",
      "frmChat.txtChat.SelText=\r\n\r\n  You have entered ",
      "frmChat.txtChat.SelBold=true",
      "frmChat.txtChat.SelText=\"Fun -- Games\". ",
      "frmChat.txtChat.SelBold=false",
      "frmChat.txtChat.SelColor=black",
      "frmChat.txtChat.SelText=Chat with new people, Enjoy!\r\n\r\n",
      "frmChat.Show",
      "frmRooms.Unload",
      "frmClient.Hide",
  };
  EXPECT_EQ(callsSince(from), expected);
}

TEST_F(RoomList, JoinNamesTheRoomByTheTextBeforeTheFirstParenthesis) {
  // The name ends before the first blank that a parenthesis follows: "A (b) (3)" gives "A", while
  // "Lobby(3)" has no such blank and is kept whole. " (3)" leaves an empty name, which joins
  // nothing.
  const struct {
    QString entry;
    QString room;  // empty: nothing is joined
  } cases[] = {
      {"Lobby (3)", "Lobby"},
      {"Plain", "Plain"},
      {"A (b) (3)", "A"},
      {"Lobby(3)", "Lobby(3)"},
      {"", ""},
      {" (3)", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry.toStdString());
    socket.arrive(roomListPacket(c.entry + u'/'));
    toolkit.rooms()->rooms.select(1);
    socket.clearSent();
    toolkit.sinks().rooms->roomsDoubleClicked();
    if (c.room.isEmpty()) {
      EXPECT_TRUE(socket.sent().isEmpty());
      EXPECT_NE(toolkit.rooms(), nullptr) << "the list stays";
      EXPECT_TRUE(toolkit.login().isVisible());
    } else {
      EXPECT_EQ(socket.sent(), QStringList{MakeJoinRoomPacket(c.room, "me")});
      EXPECT_EQ(chat().caption(), "Chat Room -- " + c.room);
      EXPECT_EQ(toolkit.rooms(), nullptr);
      // The join hid the login window; showing it again gives the visibility check for the
      // nameless entries that follow its meaning.
      toolkit.login().show();
    }
  }
}

TEST_F(RoomList, DoubleClickWithNothingSelectedAndTheCloseBoxDoNothingElse) {
  socket.arrive(roomListPacket("Lobby (1)/"));
  const qsizetype from = mark();
  toolkit.sinks().rooms->roomsDoubleClicked();
  toolkit.userClosesRoomsWindow();
  // The double-click leaves no trace in the log, and closing the list does nothing but close it:
  // no login window, no packet.
  EXPECT_EQ(callsSince(from), QStringList{"frmRooms.UserClose"});
  EXPECT_TRUE(socket.sent().isEmpty());
}

// The rooms a list shows can be entered only on the connection it came
// from: once that has ended, the list goes with it.
TEST_F(RoomList, AListWhoseConnectionEndedCloses) {
  const struct {
    const char* name;
    std::function<void(LoggedInClient&)> end;
  } cases[] = {
      {"the user's next Login fails",
       [](LoggedInClient& c) {
         c.toolkit.sinks().login->loginClicked();
         c.socket.failConnect();
       }},
      {"the user's next Login connects and is dropped before its list",
       [](LoggedInClient& c) {
         c.toolkit.sinks().login->loginClicked();
         c.socket.acceptConnect();
         c.socket.dropConnection();
       }},
      {"the logged-in connection is lost", [](LoggedInClient& c) { c.socket.dropConnection(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoggedInClient client;
    client.socket.arrive(roomListPacket("Lobby (1)/"));
    client.toolkit.rooms()->rooms.select(1);
    c.end(client);
    EXPECT_EQ(client.toolkit.rooms(), nullptr);
    EXPECT_TRUE(client.toolkit.login().isVisible());
    EXPECT_EQ(client.toolkit.login().status.panelText(1), "Connection Error");
  }
}

// A list shown while there is no connection (Change Rooms during an
// outage, with a room the user created) never shows a room as entered.
TEST_F(RoomList, AJoinThatCannotGoOutEntersNoRoomAndSaysWhy) {
  join("Lobby");
  socket.dropConnection();
  toolkit.sinks().chat->changeRoomsClicked();
  toolkit.inputBoxAnswers = {"Fun"};
  toolkit.sinks().rooms->createRoomClicked();
  toolkit.rooms()->rooms.select(1);
  socket.clearSent();
  const qsizetype from = mark();
  toolkit.sinks().rooms->roomsDoubleClicked();

  EXPECT_EQ(callsSince(from),
            QStringList({"frmRooms.Unload", "MsgBox=You have not entered the room: there is no connection to the "
                                            "server. Log in again to see the rooms."}));
  EXPECT_FALSE(chat().isVisible());
  EXPECT_TRUE(toolkit.login().isVisible());
  EXPECT_TRUE(noCallsOnDestroyedRoomList(toolkit.log.calls()));
}

}  // namespace
}  // namespace yarnek::test
