// Joining a room and opening a conversation without a mouse: Enter on the
// selected entry of the room list or the user list, and the user list's
// context menu, from the mouse and the keyboard; Change Rooms from the
// keyboard. Addresses 127.0.0.201 to 127.0.0.209, and 127.0.126.1 to 127.0.126.9.

#include "context_menu.h"
#include "live_client.h"
#include "qt_printers.h"
#include "active_window.h"
#include "window_manager_round_trip.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>

#include <QListWidget>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace yarnek::test {
namespace {

// Started, logged in as abc and in the Lobby, whose user list shows Carol and Dave.
bool inTheLobbyWithCarolAndDave(LiveClient& app) {
  app.start();
  return app.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")) &&
         app.server().sendUserList({QStringLiteral("Carol"), QStringLiteral("Dave")}) &&
         waitUntil([&] { return app.listEntries(app.chatWindow(), QStringLiteral("lstUsers")).size() == 2; });
}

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
  ASSERT_TRUE(inTheLobbyWithCarolAndDave(app));
  QWidget* chat = app.chatWindow();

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

// Without a mouse, from the compose box: Shift+Tab to the user list selects
// the first nickname, Down the next, and Shift+F10 opens the list's menu with
// Send Message active, which Enter picks.
TEST(Keyboard, ShiftF10OnTheUserListTalksPrivatelyWithTheSelectedNickname) {
  LiveClient app(QStringLiteral("127.0.126.2"));
  ASSERT_TRUE(inTheLobbyWithCarolAndDave(app));
  QWidget* chat = app.chatWindow();
  chat->activateWindow();
  ASSERT_TRUE(waitForActiveWindow(chat));
  auto* compose = chat->findChild<QWidget*>(QStringLiteral("txtSend"));
  compose->setFocus();
  QTest::keyClick(compose, Qt::Key_Backtab, Qt::ShiftModifier);
  QWidget* users = QApplication::focusWidget();
  ASSERT_NE(users, nullptr);
  ASSERT_EQ(users->objectName(), QStringLiteral("lstUsers"));
  QTest::keyClick(users, Qt::Key_Down);
  EXPECT_EQ(activeEntryOfKeyboardMenu(*users, MenuKey::ShiftF10, true), QStringLiteral("mnuSendMessage"));
  ASSERT_EQ(app.messageWindows().size(), 1u);
  EXPECT_NE(app.messageWindow(QStringLiteral("dave")), nullptr);
}

// Change Rooms shows the login window and then the room list: the keyboard
// goes to the room list and never back to a window it left, so a screen
// reader hears the windows come up once, not taking turns. (The window
// manager hands the keyboard to the login window as the room window goes,
// before the room list is there to take it.)
TEST(Keyboard, CtrlRHandsTheKeyboardToTheRoomListWithoutGoingBack) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs a window manager (X11)";
  LiveClient app(QStringLiteral("127.0.126.1"));
  app.start();
  ASSERT_TRUE(app.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
  QWidget* chat = app.chatWindow();
  chat->activateWindow();
  ASSERT_TRUE(waitForActiveWindow(chat));
  QStringList activated;
  const QMetaObject::Connection watch = QObject::connect(qApp, &QApplication::focusChanged, [&] {
    const QWidget* active = QApplication::activeWindow();
    if (active && (activated.isEmpty() || activated.last() != active->objectName())) activated << active->objectName();
  });
  QTest::keyClick(chat, Qt::Key_R, Qt::ControlModifier);
  ASSERT_TRUE(waitUntil([&] { return app.roomsWindow() && app.roomsWindow()->isActiveWindow(); }));
  ASSERT_TRUE(waitUntilTheWindowManagerHasCaughtUp(app.roomsWindow()));
  QObject::disconnect(watch);
  ASSERT_FALSE(activated.isEmpty());
  EXPECT_EQ(activated.last(), QStringLiteral("frmRooms")) << activated.join(u' ').toStdString();
  EXPECT_EQ(activated.count(QStringLiteral("frmRooms")), 1) << activated.join(u' ').toStdString();
  EXPECT_LE(activated.count(QStringLiteral("frmClient")), 1) << activated.join(u' ').toStdString();
  EXPECT_TRUE(app.loginWindow()->isVisible());
}

}  // namespace
}  // namespace yarnek::test
