// Joining a room and opening a conversation without a mouse: Enter on the
// selected entry of the room list or the user list, and the user list's
// context menu. Addresses 127.0.0.201 to 127.0.0.209.

#include "context_menu.h"
#include "live_client.h"
#include "qt_printers.h"

#include <QListWidget>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace yarnek::test {
namespace {

TEST(Keyboard, EnterOnTheSelectedRoomJoinsIt) {
  LiveClient app(QStringLiteral("127.0.0.201"));
  app.start();
  ASSERT_TRUE(app.logIn(QStringLiteral("abc")));
  ASSERT_TRUE(app.server().sendRoomList({QStringLiteral("Lobby (3)"), QStringLiteral("Music (0)")}));
  ASSERT_TRUE(waitUntil([&] { return app.roomsWindow() != nullptr; }));
  QPointer<QWidget> rooms = app.roomsWindow();

  app.pressKey(rooms, QStringLiteral("lstRooms"), Qt::Key_Down);  // the first entry
  app.pressKey(rooms, QStringLiteral("lstRooms"), Qt::Key_Down);
  app.pressKey(rooms, QStringLiteral("lstRooms"), Qt::Key_Return);

  EXPECT_TRUE(app.waitForReceived(wire({"G3", "85", "17", "71", "abc", "55", "Music"})))
      << app.server().received().toHex(' ').toStdString();
  EXPECT_EQ(app.chatWindow()->windowTitle(), QStringLiteral("Chat Room -- Music"));
  EXPECT_TRUE(waitUntil([&] { return rooms.isNull(); })) << "the room list is still there";
}

TEST(Keyboard, EnterOrTheContextMenuOnANicknameOpensTheConversation) {
  LiveClient app(QStringLiteral("127.0.0.202"));
  app.start();
  ASSERT_TRUE(app.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
  QWidget* chat = app.chatWindow();
  ASSERT_TRUE(app.server().sendUserList({QStringLiteral("Carol"), QStringLiteral("Dave")}));
  ASSERT_TRUE(waitUntil([&] { return app.listEntries(chat, QStringLiteral("lstUsers")).size() == 2; }));

  app.pressKey(chat, QStringLiteral("lstUsers"), Qt::Key_Down);
  app.pressKey(chat, QStringLiteral("lstUsers"), Qt::Key_Enter);
  ASSERT_EQ(app.messageWindows().size(), 1u);
  EXPECT_NE(app.messageWindow(QStringLiteral("carol")), nullptr);

  auto* users = chat->findChild<QListWidget*>(QStringLiteral("lstUsers"));
  ASSERT_NE(users, nullptr);
  EXPECT_TRUE(pickInContextMenu(*users, users->item(1), QStringLiteral("mnuSendMessage")));
  EXPECT_EQ(app.messageWindows().size(), 2u);
  EXPECT_NE(app.messageWindow(QStringLiteral("dave")), nullptr);
}

}  // namespace
}  // namespace yarnek::test
