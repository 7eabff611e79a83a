// A server that goes away and comes back: the client connects again by
// itself, logs in, rejoins its room, and every window keeps its transcript
// with one line at the loss and one at the return.
// Address 127.0.0.104.

#include "program_under_test.h"
#include "qt_printers.h"

#include "chat/notices.h"
#include "protocol/packets.h"

#include <gtest/gtest.h>

namespace yarnek::test {
namespace {

using namespace std::chrono_literals;

const QString kBackPrefix = QStringLiteral("Connected again after ");

TEST(Reconnection, AfterTheServerRestartsTheClientIsBackInItsRoomWithItsTranscriptsKept) {
  ProgramUnderTest program(QStringLiteral("127.0.0.104"), ProgramOptions{.retry = RetrySchedule{200ms, 1000ms}});
  program.start();
  ASSERT_TRUE(program.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
  TestServer& server = program.server();
  ASSERT_TRUE(server.sendUserList({QStringLiteral("abc"), QStringLiteral("bob")}));
  ASSERT_TRUE(server.sendRoomMessage(QStringLiteral("bob"), QStringLiteral("hello"), QStringLiteral("Lobby")));
  ASSERT_TRUE(server.sendPrivateMessage(QStringLiteral("bob"), QStringLiteral("psst")));
  QWidget* chat = program.chatWindow();
  ASSERT_TRUE(program.waitForLine(chat, QStringLiteral("bob: hello")));
  ASSERT_TRUE(waitUntil([&] { return program.messageWindow(QStringLiteral("bob")) != nullptr; }));
  QWidget* bob = program.messageWindow(QStringLiteral("bob"));

  // The server goes down hard and stays down for a few attempts.
  server.refuse();
  server.reset();
  ASSERT_TRUE(program.waitForLine(chat, notices::ConnectionLostReconnecting));
  EXPECT_TRUE(program.waitForLine(bob, notices::ConnectionLostReconnecting));
  EXPECT_EQ(program.listCount(chat, QStringLiteral("lstUsers")), 0);
  ASSERT_TRUE(program.waitForStatus(QStringLiteral("Connection Error")));

  server.setPacketHandler([&](int, const QString& packet) {
    if (packet == MakeLoginPacket(QStringLiteral("abc"))) server.sendRoomList({QStringLiteral("Lobby (1)")});
  });
  ASSERT_TRUE(server.listen());
  ASSERT_TRUE(server.waitForConnections(2, 10s));
  const QByteArray rejoin = loginPacketBytes(QStringLiteral("abc")) + joinRoomPacketBytes(QStringLiteral("abc"), QStringLiteral("Lobby"));
  ASSERT_TRUE(server.waitForBytes(rejoin.size())) << server.receivedText().toStdString();
  EXPECT_EQ(server.received(), rejoin);
  ASSERT_TRUE(server.sendUserList({QStringLiteral("abc"), QStringLiteral("bob")}));
  EXPECT_TRUE(waitUntil([&] { return program.listCount(chat, QStringLiteral("lstUsers")) == 2; }));

  EXPECT_EQ(program.loginStatus(), QStringLiteral("Connected"));
  EXPECT_TRUE(chat->isVisible());
  EXPECT_EQ(program.roomsWindow(), nullptr) << "the room is rejoined, not picked again";
  for (QWidget* window : {chat, bob}) {
    SCOPED_TRACE(window->objectName().toStdString());
    const QStringList lines = program.transcriptLines(window);
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.contains(window == chat ? QStringLiteral("bob: hello") : QStringLiteral("bob: psst")));
    EXPECT_EQ(lines[lines.size() - 2], notices::ConnectionLostReconnecting);
    EXPECT_TRUE(lines.back().startsWith(kBackPrefix)) << lines.back().toStdString();
  }
}

}  // namespace
}  // namespace yarnek::test
