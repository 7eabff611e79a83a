// Leaving a room: the close box, Logout and Change Rooms share one close
// handling, which keeps the window loaded and the connection open.

#include "client_fixture.h"

#include <functional>

namespace yarnek::test {
namespace {

using LeavingRoom = ClientTest;

TEST_F(LeavingRoom, EveryWayOutRunsTheCloseHandlingInOrder) {
  // The leave packet goes out and events are pumped before any window changes, and the login
  // window is shown before the chat window hides. The comparison below is for equality, so an
  // extra, missing or swapped call fails it.
  const QStringList closeHandling = {
      "Ws.SendData=" + MakeLeaveRoomPacket("me", "Fun -- Games"),
      "DoEvents",
      "frmClient.Show",
      "frmChat.Hide",
      "frmChat.txtChat.Text=",
      "frmChat.lstUsers.Nodes.Clear",
      "frmClient.Stat.Panels(1).Text=Offline",
  };
  const struct {
    const char* name;
    std::function<void(ui::ChatWindowEvents&)> leave;
    QStringList after;
  } cases[] = {
      {"close box",
       [](ui::ChatWindowEvents& chat) {
         // Starts out false, so the true seen afterwards can come from nothing but the handler.
         bool cancel = false;
         chat.unloadRequested(cancel);
         EXPECT_TRUE(cancel) << "the window must stay loaded";
       },
       {}},
      {"Logout", [](ui::ChatWindowEvents& chat) { chat.logoutClicked(); }, {}},
      {"Change Rooms", [](ui::ChatWindowEvents& chat) { chat.changeRoomsClicked(); },
       {"Ws.SendData=" + MakeLoginPacket("me"), "DoEvents", "frmRooms.Load", "frmRooms.Show"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    join("Fun -- Games");
    socket.arrive(userListPacket("Ann/"));
    chat().compose.type("unsent");
    const qsizetype from = mark();
    c.leave(*toolkit.sinks().chat);

    EXPECT_EQ(callsSince(from), closeHandling + c.after);
    EXPECT_EQ(socket.state(), ui::Socket::StateConnected);
    EXPECT_EQ(chat().caption(), "Chat Room -- Fun -- Games");
    EXPECT_EQ(chat().compose.text(), "unsent");
    EXPECT_TRUE(chat().send.isEnabled());
    // Change Rooms leaves a room list loaded, while its own expected calls include frmRooms.Load,
    // which needs a start without one.
    toolkit.unloadRoomsWindow();
  }
}

TEST_F(LeavingRoom, ChangeRoomsShowsTheListThatIsThere) {
  join("Lobby");
  // Arrives while the user chats, so a list is loaded already: Change Rooms shows that one with
  // both its entries instead of loading an empty one.
  socket.arrive(roomListPacket("Lobby (1)/Fun (2)/"));
  toolkit.sinks().chat->changeRoomsClicked();
  EXPECT_EQ(toolkit.rooms()->rooms.nodes(), (QStringList{"Lobby (1)", "Fun (2)"}));
  EXPECT_TRUE(toolkit.rooms()->isVisible());
  EXPECT_TRUE(toolkit.login().isVisible());
}

TEST_F(LeavingRoom, AWindowThatWasNeverInARoomTellsTheServerNothing) {
  bool cancel = false;
  // No join came before, so there is no room to leave and no packet goes out, yet the status panel
  // still turns to Offline.
  toolkit.sinks().chat->unloadRequested(cancel);
  EXPECT_TRUE(socket.sent().isEmpty());
  EXPECT_EQ(toolkit.login().status.panelText(1), "Offline");
}

}  // namespace
}  // namespace yarnek::test
