// Conversation windows on the real widgets: opened by a message from a new
// peer or a double-click on a user, one typing notice per composed message,
// the peer's typing shown in the status bar, a closed window forgotten, and
// each window's own sent messages called back with Up and Down.
// Addresses 127.0.0.80 to 127.0.0.84.

#include "live_client.h"
#include "qt_printers.h"

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <iterator>

namespace yarnek::test {
namespace {

using namespace std::chrono_literals;

QByteArray privateMessage(const QString& from, const QString& to, const QString& text) {
  return wire({"*\u00AE", "832", "91", "81", from, "18", to, text});
}

QByteArray typingNotice(const QString& from, const QString& to) {
  return wire({"m/\u00B0", "983", "48", "63", from, to});
}

TEST(PrivateChat, AMessageFromANewPeerOpensItsWindowWhereTheUserTypesAndSends) {
  LiveClient app(QStringLiteral("127.0.0.80"));
  app.start();
  ASSERT_TRUE(app.logIn(QStringLiteral("abc")));
  TestServer& server = app.server();

  ASSERT_TRUE(server.sendPrivateMessage(QStringLiteral("BoB"), QStringLiteral("hi there")));
  ASSERT_TRUE(waitUntil([&] { return app.messageWindow(QStringLiteral("bob")) != nullptr; }));
  QWidget* bob = app.messageWindow(QStringLiteral("bob"));
  EXPECT_EQ(bob->windowTitle(), QStringLiteral("bob"));
  EXPECT_EQ(app.transcriptStyledLines(bob),
            std::vector<StyledLine>{chatLine(QStringLiteral("BoB"), QStringLiteral("hi there"), ui::Blue)});
  EXPECT_TRUE(app.messageStatus(bob).startsWith(QStringLiteral("Last message: ")))
      << app.messageStatus(bob).toStdString();

  // The first character typed sends one typing notice; more typing sends no other.
  app.type(bob, QStringLiteral("txtSend"), QStringLiteral("h"));
  EXPECT_TRUE(app.waitForReceived(typingNotice(QStringLiteral("abc"), QStringLiteral("bob"))))
      << server.received().toHex(' ').toStdString();
  app.type(bob, QStringLiteral("txtSend"), QStringLiteral("ey"));
  pumpEvents(50ms);
  app.type(bob, QStringLiteral("txtSend"), QStringLiteral(" you"));
  app.pressKey(bob, QStringLiteral("txtSend"), Qt::Key_Return, Qt::ShiftModifier);

  const QByteArray message = privateMessage(QStringLiteral("abc"), QStringLiteral("bob"), QStringLiteral("hey you"));
  EXPECT_TRUE(app.waitForReceived(typingNotice(QStringLiteral("abc"), QStringLiteral("bob")) + message))
      << server.received().toHex(' ').toStdString();
  EXPECT_EQ(app.transcriptStyledLines(bob).back(), chatLine(QStringLiteral("abc"), QStringLiteral("hey you"), ui::Red));
  EXPECT_EQ(app.composeText(bob), QString());
  EXPECT_FALSE(app.sendEnabled(bob));

  // The next message composed gets its own notice.
  server.clearReceived();
  app.type(bob, QStringLiteral("txtSend"), QStringLiteral("x"));
  EXPECT_TRUE(app.waitForReceived(typingNotice(QStringLiteral("abc"), QStringLiteral("bob"))))
      << server.received().toHex(' ').toStdString();

  // The peer's next message and typing go to the same window; a stranger's typing opens none.
  ASSERT_TRUE(server.sendPrivateMessage(QStringLiteral("bob"), QStringLiteral("still here")));
  ASSERT_TRUE(server.sendTypingNotice(QStringLiteral("zed")));
  ASSERT_TRUE(server.sendTypingNotice(QStringLiteral("BOB")));
  EXPECT_TRUE(waitUntil([&] { return app.messageStatus(bob) == QLatin1String("bob is typing a message..."); }))
      << app.messageStatus(bob).toStdString();
  EXPECT_EQ(app.transcriptStyledLines(bob).back(),
            chatLine(QStringLiteral("bob"), QStringLiteral("still here"), ui::Blue));
  EXPECT_EQ(app.messageWindows().size(), 1u);
}

TEST(PrivateChat, ADoubleClickOnAUserOpensOneConversationAndAClosedOneIsForgotten) {
  LiveClient app(QStringLiteral("127.0.0.81"));
  app.start();
  ASSERT_TRUE(app.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
  QWidget* chat = app.chatWindow();
  ASSERT_TRUE(app.server().sendUserList({QStringLiteral("Carol")}));
  ASSERT_TRUE(waitUntil([&] { return app.listEntries(chat, QStringLiteral("lstUsers")).size() == 1; }));

  app.doubleClickEntry(chat, QStringLiteral("lstUsers"), QStringLiteral("Carol"));
  app.doubleClickEntry(chat, QStringLiteral("lstUsers"), QStringLiteral("Carol"));
  ASSERT_EQ(app.messageWindows().size(), 1u);
  QPointer<QWidget> carol = app.messageWindow(QStringLiteral("carol"));
  ASSERT_TRUE(carol);
  EXPECT_EQ(app.transcriptLines(carol), QStringList());

  // (The first key sends the typing notice, before the message.)
  app.type(carol, QStringLiteral("txtSend"), QStringLiteral("yo"));
  app.pressKey(carol, QStringLiteral("txtSend"), Qt::Key_Return);
  EXPECT_TRUE(waitUntil([&] {
    return app.server().received().contains(privateMessage(QStringLiteral("abc"), QStringLiteral("carol"),
                                                           QStringLiteral("yo")));
  })) << app.server().received().toHex(' ').toStdString();

  // Closed, the window goes; Carol's next message opens a new one holding only that line.
  carol->close();
  EXPECT_TRUE(waitUntil([&] { return carol.isNull(); }));
  ASSERT_TRUE(app.server().sendPrivateMessage(QStringLiteral("Carol"), QStringLiteral("back again")));
  ASSERT_TRUE(waitUntil([&] { return app.messageWindow(QStringLiteral("carol")) != nullptr; }));
  EXPECT_EQ(app.transcriptLines(app.messageWindow(QStringLiteral("carol"))),
            QStringList{QStringLiteral("Carol: back again")});
}

// Each conversation window steps through its own sent messages, and its
// history goes with it. Calling back a message changes the box as typing
// does, so the peer hears of typing once, as for a typed message.
TEST(PrivateChat, AConversationWindowCallsBackOnlyWhatItSentItself) {
  LiveClient app(QStringLiteral("127.0.0.82"));
  app.start();
  ASSERT_TRUE(app.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
  TestServer& server = app.server();
  QWidget* chat = app.chatWindow();
  const QString txtSend = QStringLiteral("txtSend");
  app.type(chat, txtSend, QStringLiteral("to the room"));
  app.pressKey(chat, txtSend, Qt::Key_Return);

  ASSERT_TRUE(server.sendPrivateMessage(QStringLiteral("Bob"), QStringLiteral("hi")));
  ASSERT_TRUE(waitUntil([&] { return app.messageWindow(QStringLiteral("bob")) != nullptr; }));
  QPointer<QWidget> bob = app.messageWindow(QStringLiteral("bob"));
  app.type(bob, txtSend, QStringLiteral("to bob"));
  app.pressKey(bob, txtSend, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] {
    return server.received().endsWith(
        privateMessage(QStringLiteral("abc"), QStringLiteral("bob"), QStringLiteral("to bob")));
  })) << server.received().toHex(' ').toStdString();
  server.clearReceived();

  const struct {
    Qt::Key key;
    QString shown;
  } steps[] = {
      {Qt::Key_Up, QStringLiteral("to bob")}, {Qt::Key_Up, QStringLiteral("to bob")},
      {Qt::Key_Down, QString()},              {Qt::Key_Up, QStringLiteral("to bob")},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    app.pressKey(bob, txtSend, steps[i].key);
    EXPECT_EQ(app.composeText(bob), steps[i].shown);
  }

  app.pressKey(chat, txtSend, Qt::Key_Up);
  EXPECT_EQ(app.composeText(chat), QStringLiteral("to the room"));

  // The room's message, sent again, comes right after the one typing notice:
  // the steps sent nothing more.
  app.pressKey(chat, txtSend, Qt::Key_Return);
  EXPECT_TRUE(app.waitForReceived(typingNotice(QStringLiteral("abc"), QStringLiteral("bob")) +
                                  wire({"K9", "99", "23", "02", "abc", "05", "to the room", "Lobby"})))
      << server.received().toHex(' ').toStdString();

  // Closed, the window takes its history along: the next one for Bob has none.
  bob->close();
  ASSERT_TRUE(waitUntil([&] { return bob.isNull(); }));
  ASSERT_TRUE(server.sendPrivateMessage(QStringLiteral("Bob"), QStringLiteral("back")));
  ASSERT_TRUE(waitUntil([&] { return app.messageWindow(QStringLiteral("bob")) != nullptr; }));
  QWidget* again = app.messageWindow(QStringLiteral("bob"));
  app.pressKey(again, txtSend, Qt::Key_Up);
  EXPECT_EQ(app.composeText(again), QString());
}

}  // namespace
}  // namespace yarnek::test
