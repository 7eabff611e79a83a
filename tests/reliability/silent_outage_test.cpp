// The network vanishes without a word (the loopback link of the test's own
// network goes down: no reset, no close, nothing arrives), as when a laptop
// sleeps or Wi-Fi drops, and comes back. The client notices, names what the
// server never got, and is back in its room once the network is.

#include "private_network.h"
#include "program_under_test.h"
#include "qt_printers.h"
#include "silent_outage.h"

#include "chat/notices.h"
#include "protocol/packets.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace yarnek::test {

QString& privateNetworkRefusal() {
  static QString why;
  return why;
}

namespace {

using namespace std::chrono_literals;

// Short dead-connection times, so the test waits seconds; the program's own are in docs/protocol.md.
const qtui::DeadConnectionTimes kQuickToNotice{1s, 1s, 2, 2000ms};
constexpr auto kNoticeWithin = 30s;  // far beyond the times above, a bound only

struct Outage {
  const char* name;
  bool typesWhileDown;
};

void PrintTo(const Outage& outage, std::ostream* os) { *os << outage.name; }

class SilentOutage : public ::testing::TestWithParam<Outage> {};

TEST_P(SilentOutage, IsNoticedWhatNeverArrivedIsNamedAndTheRoomIsBackWithTheNetwork) {
  if (!privateNetworkRefusal().isEmpty()) GTEST_SKIP() << privateNetworkRefusal().toStdString();
  ProgramUnderTest program(QStringLiteral("127.0.0.1"),
                           ProgramOptions{.deadConnection = kQuickToNotice, .retry = RetrySchedule{200ms, 1000ms}});
  program.start();
  ASSERT_TRUE(program.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
  TestServer& server = program.server();
  ASSERT_TRUE(server.sendPrivateMessage(QStringLiteral("bob"), QStringLiteral("psst")));
  ASSERT_TRUE(waitUntil([&] { return program.messageWindow(QStringLiteral("bob")) != nullptr; }));
  QWidget* chat = program.chatWindow();
  QWidget* bob = program.messageWindow(QStringLiteral("bob"));
  server.setPacketHandler([&](int, const QString& packet) {
    if (packet == MakeLoginPacket(QStringLiteral("abc"))) server.sendRoomList({QStringLiteral("Lobby (1)")});
  });

  ASSERT_EQ(setLoopbackUp(false), QString());
  if (GetParam().typesWhileDown) {
    for (QWidget* window : {chat, bob}) {
      typeCharacters(childNamed(window, QStringLiteral("txtSend")), QStringLiteral("anyone?"));
      program.click(window, QStringLiteral("cmdSend"));
    }
  }

  EXPECT_TRUE(program.waitForLine(chat, notices::ConnectionLostReconnecting, kNoticeWithin));
  EXPECT_TRUE(program.waitForLine(bob, notices::ConnectionLostReconnecting, kNoticeWithin));
  for (QWidget* window : {chat, bob}) {
    SCOPED_TRACE(window->objectName().toStdString());
    const QStringList lines = program.transcriptLines(window);
    const qsizetype own = lines.indexOf(QStringLiteral("abc: anyone?"));
    const qsizetype named = lines.indexOf(notices::messageNotDelivered(QStringLiteral("anyone?")));
    EXPECT_EQ(own >= 0, GetParam().typesWhileDown);
    EXPECT_EQ(named >= 0, GetParam().typesWhileDown) << lines.join(u'\n').toStdString();
    if (GetParam().typesWhileDown) {
      EXPECT_GT(named, own);
    }
  }
  EXPECT_EQ(program.listCount(chat, QStringLiteral("lstUsers")), 0);

  const int connections = server.connectionCount();
  ASSERT_EQ(setLoopbackUp(true), QString());
  ASSERT_TRUE(server.waitForConnections(connections + 1, 10s));
  const QByteArray rejoin =
      loginPacketBytes(QStringLiteral("abc")) + joinRoomPacketBytes(QStringLiteral("abc"), QStringLiteral("Lobby"));
  ASSERT_TRUE(server.waitForBytes(rejoin.size()));
  EXPECT_EQ(server.received(), rejoin) << "nothing sent before is sent again";
  for (QWidget* window : {chat, bob}) {
    EXPECT_TRUE(waitUntil([&] { return program.transcriptLines(window).last().startsWith(u"Connected again after "); }))
        << program.transcriptLines(window).join(u'\n').toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Network, SilentOutage,
                         ::testing::Values(Outage{"WhileIdle", false}, Outage{"WithMessagesWaiting", true}),
                         [](const ::testing::TestParamInfo<Outage>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yarnek::test
