// The connection failing under the client: the server closes or resets it in
// the middle of a room, never answers a connect, or accepts and says nothing.
// The program keeps running, says what happened, and a later Login connects
// anew with a fresh Login packet.
// Addresses 127.0.0.100 to 127.0.0.109.

#include "program_under_test.h"
#include "qt_printers.h"
#include "unanswered_port.h"

#include "chat/notices.h"

#include <QAction>
#include <QElapsedTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace yarnek::test {
namespace {

using namespace std::chrono_literals;

const QString kConnected = QStringLiteral("Connected");
const QString kConnecting = QStringLiteral("Connecting");
const QString kConnectionError = QStringLiteral("Connection Error");
const QString kOffline = QStringLiteral("Offline");

// After a fault the user leaves the room (the chat window's Logout), which
// ends the client's own attempts to connect again, is back at the login
// window and logs in again: the server sees a new connection that starts
// with a fresh Login packet.
void expectLoginWorksAgainFromTheRoom(ProgramUnderTest& program) {
  QWidget* chat = program.chatWindow();
  QAction* logout = chat->findChild<QAction*>(QStringLiteral("mnuLogout"));
  ASSERT_NE(logout, nullptr);
  logout->trigger();
  EXPECT_FALSE(chat->isVisible());
  EXPECT_TRUE(program.loginWindow()->isVisible());
  EXPECT_EQ(program.loginStatus(), kOffline);
  ASSERT_TRUE(program.server().listen());
  const int connections = program.server().connectionCount();
  EXPECT_TRUE(program.logIn(QStringLiteral("abc")));
  EXPECT_EQ(program.server().connectionCount(), connections + 1);
}

struct LostConnection {
  const char* name;
  const char* address;
  std::function<void(TestServer&)> bringDown;
};

void PrintTo(const LostConnection& fault, std::ostream* os) { *os << fault.name; }

class ConnectionLostInARoom : public ::testing::TestWithParam<LostConnection> {};

TEST_P(ConnectionLostInARoom, ShowsConnectionErrorKeepsRunningAndLogsInAgain) {
  ProgramUnderTest program(QString::fromLatin1(GetParam().address));
  program.start();
  ASSERT_TRUE(program.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
  ASSERT_TRUE(program.server().sendRoomMessage(QStringLiteral("bob"), QStringLiteral("hello"), QStringLiteral("Lobby")));
  QWidget* chat = program.chatWindow();
  ASSERT_TRUE(program.waitForLine(chat, QStringLiteral("bob: hello")));

  program.server().refuse();  // the client's own attempts to connect again fail
  GetParam().bringDown(program.server());

  EXPECT_TRUE(program.waitForStatus(kConnectionError)) << program.loginStatus().toStdString();
  EXPECT_TRUE(chat->isVisible());
  EXPECT_EQ(program.transcriptLines(chat).back(), notices::ConnectionLostReconnecting);
  expectLoginWorksAgainFromTheRoom(program);
}

INSTANTIATE_TEST_SUITE_P(
    ConnectionFaults, ConnectionLostInARoom,
    ::testing::Values(LostConnection{"ServerClosesTheConnection", "127.0.0.100", [](TestServer& s) { s.close(); }},
                      LostConnection{"ServerResetsTheConnection", "127.0.0.101", [](TestServer& s) { s.reset(); }}),
    [](const ::testing::TestParamInfo<LostConnection>& info) { return std::string(info.param.name); });

// Linux keeps resending an unanswered SYN for about two minutes before it
// gives up; the socket gives up after its connect timeout instead.
TEST(ConnectionFaults, AConnectThatIsNeverAnsweredEndsInConnectionErrorAfterTheConnectTimeout) {
  const QString address = QStringLiteral("127.0.0.102");
  constexpr auto kConnectTimeout = 1500ms;
  ProgramUnderTest program(address, ProgramOptions{.listen = false, .connectTimeout = kConnectTimeout});
  UnansweredPort silentPort(address, TestServer::kClientPort);
  if (!silentPort.ready()) GTEST_SKIP() << "cannot make a connect hang here: " << silentPort.error().toStdString();
  program.start();

  QElapsedTimer sinceClick;
  program.clickLogin(QStringLiteral("abc"));  // returns after the one-second login pause
  sinceClick.start();

  // The connect stays pending until it ends, no sooner than its timeout.
  QStringList statuses;
  EXPECT_TRUE(waitUntil(
      [&] {
        const QString status = program.loginStatus();
        if (statuses.isEmpty() || statuses.back() != status) statuses << status;
        return status == kConnectionError;
      },
      kConnectTimeout + 3s))
      << statuses.join(u'|').toStdString();
  EXPECT_EQ(statuses, (QStringList{kConnecting, kConnectionError}));
  EXPECT_GE(sinceClick.elapsed(), (kConnectTimeout - 100ms).count());
  EXPECT_TRUE(program.loginWindow()->isVisible());

  // The server comes up: Login connects at once and sends a fresh Login packet.
  silentPort.release();
  ASSERT_TRUE(program.server().listen());
  EXPECT_TRUE(program.logIn(QStringLiteral("abc")));
  EXPECT_EQ(program.server().connectionCount(), 1);
}

// A server that accepts and never says anything is no fault the client can
// see: it is connected and waits for the room list, and nothing times out.
TEST(ConnectionFaults, AServerThatAcceptsAndStaysSilentLeavesTheClientConnectedAndWaiting) {
  constexpr auto kConnectTimeout = 500ms;
  ProgramUnderTest program(QStringLiteral("127.0.0.103"), ProgramOptions{.connectTimeout = kConnectTimeout});
  program.start();
  ASSERT_TRUE(program.logIn(QStringLiteral("abc")));

  pumpEvents(kConnectTimeout * 4);  // well past the connect timeout and the framer's quiet time
  EXPECT_EQ(program.loginStatus(), kConnected);
  EXPECT_TRUE(program.server().isConnected());
  EXPECT_TRUE(program.loginWindow()->isVisible());
  EXPECT_EQ(program.roomsWindow(), nullptr);
  EXPECT_EQ(program.server().received(), QByteArray());

  // Login again: the old connection goes, a new one brings a fresh Login packet.
  EXPECT_TRUE(program.logIn(QStringLiteral("abc")));
  EXPECT_EQ(program.server().connectionCount(), 2);
  EXPECT_TRUE(program.server().waitForDisconnect(0));
}

}  // namespace
}  // namespace yarnek::test
