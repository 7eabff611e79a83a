// Every send lets waiting events run, the dispatcher and the user's own
// clicks included, in the middle of the handler that sends. On the real
// windows: a room list replaced while the join sends, a room line that comes
// in while the user's own goes out, Enter pressed again while the room
// message goes out, and a conversation closed while its message goes out.
// None may act on a window that is gone, and nothing goes out twice.
// Addresses 127.0.0.85 to 127.0.0.89.

#include "live_client.h"
#include "qt_printers.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace yarnek::test {
namespace {

TEST(EventsInsideSends, ARoomListArrivingWhileTheJoinSendsIsShownAndThenClosedByTheJoin) {
  LiveClient app(QStringLiteral("127.0.0.85"));
  app.start();
  ASSERT_TRUE(app.logIn(QStringLiteral("abc")));
  ASSERT_TRUE(app.server().sendRoomList({QStringLiteral("Lobby (1)")}));
  ASSERT_TRUE(waitUntil([&] { return app.roomsWindow() != nullptr; }));
  QPointer<QWidget> rooms = app.roomsWindow();

  ASSERT_TRUE(app.server().sendRoomList({QStringLiteral("Other (2)"), QStringLiteral("Lobby (2)")}));
  ASSERT_TRUE(app.waitUntilDeliveredUnread());
  app.doubleClickEntry(rooms, QStringLiteral("lstRooms"), QStringLiteral("Lobby (1)"));

  // The new list refilled the room list inside the send, and the join then
  // closed it: had it come after the join, a room list would be showing.
  EXPECT_TRUE(app.waitForReceived(wire({"G3", "85", "17", "71", "abc", "55", "Lobby"})))
      << app.server().received().toHex(' ').toStdString();
  EXPECT_EQ(app.chatWindow()->windowTitle(), QStringLiteral("Chat Room -- Lobby"));
  EXPECT_TRUE(app.chatWindow()->isVisible());
  EXPECT_FALSE(app.loginWindow()->isVisible());
  EXPECT_TRUE(waitUntil([&] { return rooms.isNull(); })) << "the room list is still there";
  EXPECT_EQ(app.roomsWindow(), nullptr);

  // And the next room list opens a new one.
  ASSERT_TRUE(app.server().sendRoomList({QStringLiteral("Lobby (3)")}));
  ASSERT_TRUE(waitUntil([&] { return app.roomsWindow() != nullptr; }));
  EXPECT_EQ(app.listEntries(app.roomsWindow(), QStringLiteral("lstRooms")), QStringList{QStringLiteral("Lobby (3)")});
}

TEST(EventsInsideSends, ARoomLineArrivingWhileTheUsersMessageGoesOutIsWrittenBeforeTheUsersLine) {
  LiveClient app(QStringLiteral("127.0.0.86"));
  app.start();
  ASSERT_TRUE(app.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
  QWidget* chat = app.chatWindow();

  ASSERT_TRUE(app.server().sendRoomMessage(QStringLiteral("Bob"), QStringLiteral("early"), QStringLiteral("Lobby")));
  ASSERT_TRUE(app.waitUntilDeliveredUnread());
  app.type(chat, QStringLiteral("txtSend"), QStringLiteral("mine"));
  app.pressKey(chat, QStringLiteral("txtSend"), Qt::Key_Return);

  const QStringList lines = app.transcriptLines(chat);
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{QStringLiteral("Bob: early"), QStringLiteral("abc: mine")}));
  EXPECT_EQ(app.composeText(chat), QString());
}

TEST(EventsInsideSends, EnterPressedAgainWhileTheRoomMessageGoesOutSendsItOnceAndKeepsWhatWasTypedMeanwhile) {
  LiveClient app(QStringLiteral("127.0.0.88"));
  app.start();
  ASSERT_TRUE(app.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
  QWidget* chat = app.chatWindow();
  const qsizetype linesBefore = app.transcriptLines(chat).size();

  // The user's next keys wait in the queue behind Enter; the send lets them run.
  app.type(chat, QStringLiteral("txtSend"), QStringLiteral("mine"));
  QMetaObject::invokeMethod(
      chat,
      [&app, chat] {
        app.type(chat, QStringLiteral("txtSend"), QStringLiteral(" too"));
        app.pressKey(chat, QStringLiteral("txtSend"), Qt::Key_Return);
      },
      Qt::QueuedConnection);
  app.pressKey(chat, QStringLiteral("txtSend"), Qt::Key_Return);

  const QByteArray once = wire({"K9", "99", "23", "02", "abc", "05", "mine", "Lobby"});
  EXPECT_TRUE(app.waitForReceived(once)) << app.server().received().toHex(' ').toStdString();
  EXPECT_EQ(app.transcriptLines(chat).mid(linesBefore), QStringList{QStringLiteral("abc: mine")});
  EXPECT_EQ(app.composeText(chat), QStringLiteral(" too"));
  EXPECT_TRUE(app.sendEnabled(chat));

  // What was typed meanwhile, sent now, comes right after the one message.
  app.pressKey(chat, QStringLiteral("txtSend"), Qt::Key_Return);
  EXPECT_TRUE(app.waitForReceived(once + wire({"K9", "99", "23", "02", "abc", "05", " too", "Lobby"})))
      << app.server().received().toHex(' ').toStdString();
}

TEST(EventsInsideSends, AConversationClosedWhileItsMessageGoesOutIsGoneAndForgotten) {
  LiveClient app(QStringLiteral("127.0.0.87"));
  app.start();
  ASSERT_TRUE(app.logIn(QStringLiteral("abc")));
  ASSERT_TRUE(app.server().sendPrivateMessage(QStringLiteral("bob"), QStringLiteral("hi")));
  ASSERT_TRUE(waitUntil([&] { return app.messageWindow(QStringLiteral("bob")) != nullptr; }));
  QPointer<QWidget> bob = app.messageWindow(QStringLiteral("bob"));
  app.server().clearReceived();

  // The user's click on the close box waits in the queue; the send lets it run.
  app.type(bob, QStringLiteral("txtSend"), QStringLiteral("bye"));
  QMetaObject::invokeMethod(bob, [bob] { bob->close(); }, Qt::QueuedConnection);
  app.pressKey(bob, QStringLiteral("txtSend"), Qt::Key_Return);

  EXPECT_TRUE(waitUntil([&] { return bob.isNull(); })) << "the conversation window is still there";
  EXPECT_TRUE(app.server().waitForText(QStringLiteral("bye")));
  // The first key sent the typing notice; then the message, once.
  EXPECT_EQ(app.server().received(), wire({"m/\u00B0", "983", "48", "63", "abc", "bob"}) +
                                         wire({"*\u00AE", "832", "91", "81", "abc", "18", "bob", "bye"}))
      << app.server().received().toHex(' ').toStdString();
  EXPECT_TRUE(app.messageWindows().empty());

  ASSERT_TRUE(app.server().sendPrivateMessage(QStringLiteral("bob"), QStringLiteral("are you there?")));
  ASSERT_TRUE(waitUntil([&] { return app.messageWindow(QStringLiteral("bob")) != nullptr; }));
  EXPECT_EQ(app.transcriptLines(app.messageWindow(QStringLiteral("bob"))),
            QStringList{QStringLiteral("bob: are you there?")});
}

}  // namespace
}  // namespace yarnek::test
