// The urgency hint and the keyboard focus on the real windows under a real X
// server and window manager: a line that names the user in the room, and a
// private message, make the window ask for attention while the user works in
// another one, without taking the focus; the hint goes once the user comes to
// the window. A conversation a stranger's message opens leaves the keyboard
// where the user types, and so does the room list shown when the client came
// back by itself to a server that lost the user's room; one the user opens
// takes it.
// Runs on the xcb platform under tests/support/with-window-manager.sh;
// elsewhere (offscreen) the window system keeps no hint and no focus.
// Addresses 127.0.0.164, 127.0.0.165 and 127.0.0.150 to 127.0.0.152.

#include "live_client.h"
#include "qt_printers.h"
#include "wait_until.h"
#include "window_manager_round_trip.h"

#include "chat/notices.h"
#include "protocol/packets.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace yarnek::test {
namespace {

using namespace std::chrono_literals;

// Whether the window manager shows the window as asking for attention, as the
// X server holds it: what taskbars read to flash the window's entry.
bool demandsAttention(QWidget* window) {
  QProcess xprop;
  xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("_NET_WM_STATE")});
  if (!xprop.waitForFinished(10000)) return false;
  return xprop.readAllStandardOutput().contains("_NET_WM_STATE_DEMANDS_ATTENTION");
}

// The window the window manager has given the focus to.
WId activeWindowOfTheWindowManager() {
  QProcess xprop;
  xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
  if (!xprop.waitForFinished(10000)) return 0;
  const QByteArray answer = xprop.readAllStandardOutput();  // "_NET_ACTIVE_WINDOW(WINDOW): window id # 0x400007"
  return answer.mid(answer.lastIndexOf(' ') + 1).trimmed().toULongLong(nullptr, 16);
}

// The user works in `window`. The window manager learns of the focus after
// Qt does, and refuses to mark the window it believes focused, so both must
// have seen it before the test goes on.
void activate(QWidget* window) {
  window->activateWindow();
  ASSERT_TRUE(waitUntil([&] {
    return window->isActiveWindow() && activeWindowOfTheWindowManager() == window->winId();
  }));
}

// The user comes to a window that asks for attention, and its hint goes. Each
// test ends so: openbox can crash when a window still asking for attention
// goes away, and the tests after it would find no window manager.
void comeTo(QWidget* window) {
  activate(window);
  EXPECT_TRUE(waitUntil([&] { return !demandsAttention(window); }));
}

TEST(Attention, ALineNamingTheUserAndAPrivateMessageFlashTheirWindowsWithoutTakingTheFocus) {
  if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X server and a window manager";
  LiveClient app(QStringLiteral("127.0.0.164"));
  app.start();
  ASSERT_TRUE(app.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
  TestServer& server = app.server();
  QWidget* chat = app.chatWindow();

  ASSERT_TRUE(server.sendPrivateMessage(QStringLiteral("bob"), QStringLiteral("hi")));
  ASSERT_TRUE(waitUntil([&] { return app.messageWindow(QStringLiteral("bob")) != nullptr; }));
  QWidget* bob = app.messageWindow(QStringLiteral("bob"));
  activate(bob);

  // A room line that does not name the user leaves the room window alone; one that does flashes it.
  ASSERT_TRUE(server.sendRoomMessage(QStringLiteral("carol"), QStringLiteral("abcd is not you"), QStringLiteral("Lobby")));
  ASSERT_TRUE(waitUntil([&] { return app.transcriptLines(chat).contains(QStringLiteral("carol: abcd is not you")); }));
  EXPECT_FALSE(demandsAttention(chat));
  ASSERT_TRUE(server.sendRoomMessage(QStringLiteral("carol"), QStringLiteral("ABC, look"), QStringLiteral("Lobby")));
  EXPECT_TRUE(waitUntil([&] { return demandsAttention(chat); }));
  EXPECT_TRUE(bob->isActiveWindow()) << "the focus stays where the user works";

  // Coming to the room window clears its hint; a private message then flashes the conversation.
  comeTo(chat);
  ASSERT_TRUE(server.sendPrivateMessage(QStringLiteral("bob"), QStringLiteral("still there?")));
  EXPECT_TRUE(waitUntil([&] { return demandsAttention(bob); }));
  EXPECT_TRUE(chat->isActiveWindow());
  comeTo(bob);
}

// The user types without looking: the keys go to whatever has the keyboard.
void typeWhereTheFocusIs(const QString& text) {
  QWidget* focused = QApplication::focusWidget();
  ASSERT_NE(focused, nullptr) << "no widget has the keyboard";
  typeCharacters(focused, text);
}

void pressWhereTheFocusIs(Qt::Key key) {
  QWidget* focused = QApplication::focusWidget();
  ASSERT_NE(focused, nullptr) << "no widget has the keyboard";
  QTest::keyClick(focused, key);
}

TEST(Attention, AConversationAStrangersMessageOpensLeavesTheKeyboardWhereTheUserTypes) {
  if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X server and a window manager";
  LiveClient app(QStringLiteral("127.0.0.150"));
  app.start();
  ASSERT_TRUE(app.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
  QWidget* chat = app.chatWindow();
  activate(chat);
  typeWhereTheFocusIs(QStringLiteral("meant for "));

  ASSERT_TRUE(app.server().sendPrivateMessage(QStringLiteral("stranger"), QStringLiteral("hi")));
  ASSERT_TRUE(waitUntil([&] { return app.messageWindow(QStringLiteral("stranger")) != nullptr; }));
  QWidget* stranger = app.messageWindow(QStringLiteral("stranger"));
  // The window manager marks only a window it has not focused; by then it
  // has placed the new window and made up its mind about the focus.
  EXPECT_TRUE(waitUntil([&] { return demandsAttention(stranger); })) << "the new window took the focus";
  EXPECT_TRUE(stranger->isVisible());
  EXPECT_EQ(activeWindowOfTheWindowManager(), chat->winId());
  EXPECT_TRUE(chat->isActiveWindow());
  EXPECT_FALSE(stranger->isActiveWindow());

  typeWhereTheFocusIs(QStringLiteral("the room"));
  EXPECT_EQ(app.composeText(chat), QStringLiteral("meant for the room"));
  EXPECT_EQ(app.composeText(stranger), QString());
  comeTo(stranger);
}

TEST(Attention, AConversationTheUserOpensTakesTheKeyboard) {
  if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X server and a window manager";
  LiveClient app(QStringLiteral("127.0.0.151"));
  app.start();
  ASSERT_TRUE(app.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
  QWidget* chat = app.chatWindow();
  ASSERT_TRUE(app.server().sendUserList({QStringLiteral("Carol")}));
  ASSERT_TRUE(waitUntil([&] { return app.listEntries(chat, QStringLiteral("lstUsers")).size() == 1; }));
  activate(chat);

  app.doubleClickEntry(chat, QStringLiteral("lstUsers"), QStringLiteral("Carol"));
  QWidget* carol = app.messageWindow(QStringLiteral("carol"));
  ASSERT_NE(carol, nullptr);
  EXPECT_TRUE(waitUntil([&] { return carol->isActiveWindow() && activeWindowOfTheWindowManager() == carol->winId(); }));

  typeWhereTheFocusIs(QStringLiteral("hello"));
  EXPECT_EQ(app.composeText(carol), QStringLiteral("hello"));
  EXPECT_EQ(app.composeText(chat), QString());
}

// The server restarts without the user's room (it keeps rooms only while it
// runs) while the user writes to a peer, and answers the client's own Login
// with a room list without the room. Shown activated, the list would take the
// rest of the line: the space presses Create Room, and the peer's number goes
// out as a room everyone sees.
TEST(Attention, TheRoomListOfAReturnWithoutTheRoomLeavesTheKeyboardInTheConversation) {
  if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X server and a window manager";
  LiveClient app(QStringLiteral("127.0.0.152"), true, RetrySchedule{200ms, 1000ms});
  app.start();
  ASSERT_TRUE(app.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
  TestServer& server = app.server();
  QWidget* chat = app.chatWindow();
  ASSERT_TRUE(server.sendPrivateMessage(QStringLiteral("bob"), QStringLiteral("your number?")));
  ASSERT_TRUE(waitUntil([&] { return app.messageWindow(QStringLiteral("bob")) != nullptr; }));
  QWidget* bob = app.messageWindow(QStringLiteral("bob"));
  activate(bob);
  typeWhereTheFocusIs(QStringLiteral("call me on"));

  server.refuse();
  server.reset();
  ASSERT_TRUE(waitUntil([&] { return app.transcriptLines(chat).contains(notices::ConnectionLostReconnecting); }));
  server.setPacketHandler([&](int, const QString& packet) {
    if (packet == MakeLoginPacket(QStringLiteral("abc")))
      server.sendRoomList({QStringLiteral("Games (2)"), QStringLiteral("Music (1)")});
  });
  ASSERT_TRUE(server.listen());
  // Until the manager has mapped the list, as it decides on the focus then.
  ASSERT_TRUE(waitUntil([&] {
    QWidget* rooms = app.roomsWindow();
    return rooms && rooms->windowHandle() && rooms->windowHandle()->isExposed();
  }, 10s));
  ASSERT_TRUE(waitUntilTheWindowManagerHasCaughtUp(app.roomsWindow()));
  EXPECT_EQ(app.transcriptLines(chat).back(), notices::roomGone(QStringLiteral("Lobby")));
  // Asserted: keys typed into the room list would open Create Room's input box, which waits for the user.
  ASSERT_EQ(activeWindowOfTheWindowManager(), bob->winId()) << "the room list took the keyboard";
  ASSERT_TRUE(bob->isActiveWindow());

  typeWhereTheFocusIs(QStringLiteral(" 4711"));
  pressWhereTheFocusIs(Qt::Key_Return);
  const QString message =
      MakePrivateMessagePacket(QStringLiteral("abc"), QStringLiteral("bob"), QStringLiteral("call me on 4711"));
  ASSERT_TRUE(server.waitForText(message)) << server.receivedText().toStdString();
  // Since the return, only the Login and the line for bob: no CreateRoom, no room joined.
  EXPECT_EQ(server.receivedPackets(), (QStringList{MakeLoginPacket(QStringLiteral("abc")), message}));
  EXPECT_EQ(app.transcriptLines(bob).back(), QStringLiteral("abc: call me on 4711"));
}

}  // namespace
}  // namespace yarnek::test
