// A connection that accepting fails on costs the server nothing for good: a
// failure of that one connection, as the network gives, passes over it to
// the next, and a shortage of files or memory is tried again on a timer, so
// an idle server that met one still lets the next client in with no session
// having closed, and says so in its log once.

#include "server/net/errno_text.h"
#include "server_fixture.h"

#include <cerrno>

namespace yarnek::test {
namespace {

using namespace std::chrono_literals;

struct AcceptFailure {
  const char* name;
  int error;
  int failures;  // accepts in a row that fail so
  bool logged;   // a stop with its reason, not passed over in silence
};

void PrintTo(const AcceptFailure& failure, std::ostream* out) { *out << failure.name; }

class AcceptFailureTest : public ServerTest, public ::testing::WithParamInterface<AcceptFailure> {
 protected:
  void SetUp() override {
    server::ServerOptions options = defaultOptions();
    options.acceptRetryTime = 50ms;
    failuresLeft_ = GetParam().failures;
    options.acceptFault = [this] {
      if (failuresLeft_ == 0) return 0;
      --failuresLeft_;
      return GetParam().error;
    };
    startServer(options);
  }

  int failuresLeft_ = 0;
};

TEST_P(AcceptFailureTest, TheNextClientGetsInWithNoSessionClosing) {
  const AcceptFailure& failure = GetParam();
  ChatTestClient& alice = connectClient();
  EXPECT_TRUE(alice.login(QStringLiteral("alice")));
  EXPECT_EQ(failuresLeft_, 0);
  EXPECT_EQ(server_->sessionCount(), 1);
  EXPECT_TRUE(log_.filter(QStringLiteral("closed")).isEmpty()) << log_.join(u'\n').toStdString();

  const QStringList stops = log_.filter(QStringLiteral("cannot accept"));
  if (failure.logged) {
    EXPECT_EQ(stops, QStringList{QStringLiteral("cannot accept a connection: ") + server::errnoText(failure.error)});
  } else {
    EXPECT_EQ(stops, QStringList());
  }
  EXPECT_TRUE(loggedIn(QStringLiteral("bob")).isConnected());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, AcceptFailureTest,
    ::testing::Values(
        // The connection being taken failed; the next one waiting is taken at once.
        AcceptFailure{"ConnectionAborted", ECONNABORTED, 1, false},
        AcceptFailure{"ProtocolError", EPROTO, 3, false},
        AcceptFailure{"NetworkUnreachable", ENETUNREACH, 3, false},
        AcceptFailure{"RefusedByAFirewall", EPERM, 3, false},
        // A refusal that would leave the connection waiting is not met
        // again and again: past a batch of them, accepting waits for the timer.
        AcceptFailure{"RefusedOnEveryTry", EPERM, 600, true},
        // Shortages: the connection waits in the backlog for the timer.
        AcceptFailure{"TooManyOpenFiles", EMFILE, 3, true},
        AcceptFailure{"TooManyOpenFilesInTheSystem", ENFILE, 3, true},
        AcceptFailure{"NoBufferSpace", ENOBUFS, 3, true},
        AcceptFailure{"NoMemory", ENOMEM, 3, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yarnek::test
