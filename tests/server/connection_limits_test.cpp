// What one connection and one host may hold: a connection that never logs
// in is dropped once its time is up, whatever it sends or answers meanwhile,
// and one address holds at most its limit of connections, the rest refused
// at once and logged, until one of them closes.

#include "server_fixture.h"

#include "protocol/packets.h"

#include <QTcpSocket>
#include <QTimer>

namespace yarnek::test {
namespace {

using namespace std::chrono_literals;

struct NoLogin {
  const char* name;
  void (*meanwhile)(ChatTestClient& client);  // every 50 ms; every one answers probes too
};

void PrintTo(const NoLogin& noLogin, std::ostream* out) { *out << noLogin.name; }

class LoginTimeTest : public ServerTest, public ::testing::WithParamInterface<NoLogin> {
 protected:
  void SetUp() override {
    server::ServerOptions options = defaultOptions();
    options.limits.loginTime = 300ms;
    options.probeInterval = 50ms;
    startServer(options);
  }
};

TEST_P(LoginTimeTest, ConnectionThatDoesNotLogInIsDropped) {
  ChatTestClient& alice = loggedIn(QStringLiteral("alice"));
  ChatTestClient& lurker = connectClient();
  QTimer meanwhile;
  QObject::connect(&meanwhile, &QTimer::timeout, [&] { GetParam().meanwhile(lurker); });
  meanwhile.start(50ms);

  EXPECT_TRUE(lurker.waitForDisconnect());
  meanwhile.stop();
  EXPECT_GE(lurker.count(QStringLiteral("Probe")), 1);
  EXPECT_EQ(log_.filter(QStringLiteral("closed")), QStringList{QStringLiteral("#2 closed: did not log in within 0.3 s")});
  // Connected before it, she is past the time too, and stays.
  takeUpToOwnMarker(alice);
  EXPECT_TRUE(alice.isConnected());
}

INSTANTIATE_TEST_SUITE_P(
    NoLogins, LoginTimeTest,
    ::testing::Values(NoLogin{"AnswersProbesAlone", [](ChatTestClient&) {}},
                      NoLogin{"SendsAByteNowAndThen", [](ChatTestClient& client) { client.sendBytes("x"); }},
                      NoLogin{"SendsPacketsButNoLogin",
                              [](ChatTestClient& client) {
                                client.send(MakeJoinRoomPacket(QStringLiteral("Lobby"), QStringLiteral("lurker")));
                              }}),
    [](const auto& info) { return std::string(info.param.name); });

// The test's clients all come from one loopback address, which a real
// server leaves uncounted; counting it shows the limit as another address
// meets it.
class PerAddressTest : public ServerTest {
 protected:
  void SetUp() override {
    server::ServerOptions options = defaultOptions();
    options.maxPerAddress = 3;
    options.countLoopback = true;
    startServer(options);
  }
};

TEST_F(PerAddressTest, ConnectionsBeyondTheLimitAreRefusedUntilOneCloses) {
  ChatTestClient& alice = loggedIn(QStringLiteral("alice"));
  ChatTestClient& bob = loggedIn(QStringLiteral("bob"));
  ChatTestClient& carol = loggedIn(QStringLiteral("carol"));
  // The kernel completes the connect; the server closes it on accepting it.
  QTcpSocket dave;
  dave.connectToHost(server_->address(), server_->port());
  ASSERT_TRUE(waitUntil([this] { return !log_.filter(QStringLiteral("refused")).isEmpty(); }))
      << log_.join(u'\n').toStdString();
  EXPECT_TRUE(waitUntil([&] { return dave.state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_EQ(dave.readAll(), QByteArray());
  const QStringList refused = log_.filter(QStringLiteral("refused"));
  ASSERT_EQ(refused.size(), 1);
  EXPECT_TRUE(refused[0].startsWith(u"refused a connection from 127.0.0.")) << refused[0].toStdString();
  EXPECT_TRUE(refused[0].endsWith(u": its address holds the limit of 3 connections")) << refused[0].toStdString();

  for (ChatTestClient* user : {&alice, &bob, &carol}) user->take();
  EXPECT_EQ(takeUpToMarkerFrom(alice, bob), QStringList{});
  carol.disconnect();
  ASSERT_TRUE(waitUntil([this] { return server_->sessionCount() == 2; }));
  ChatTestClient& erin = loggedIn(QStringLiteral("erin"));
  EXPECT_EQ(takeUpToMarkerFrom(erin, alice), QStringList{});
  EXPECT_EQ(server_->sessionCount(), 3);
  EXPECT_EQ(log_.filter(QStringLiteral("refused")).size(), 1);
}

TEST_F(ServerTest, LoopbackClientsAreNotCountedAgainstTheLimit) {
  server::ServerOptions options = defaultOptions();
  options.maxPerAddress = 2;
  startServer(options);
  std::vector<ChatTestClient*> users;
  for (int i = 0; i < 4; ++i) users.push_back(&loggedIn(QStringLiteral("user%1").arg(i)));
  users.back()->take();
  EXPECT_EQ(takeUpToMarkerFrom(*users.front(), *users.back()), QStringList{});
  EXPECT_EQ(server_->sessionCount(), 4);
  EXPECT_EQ(log_.filter(QStringLiteral("refused")), QStringList{});
}

}  // namespace
}  // namespace yarnek::test
