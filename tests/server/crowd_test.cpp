// A crowd connecting at once: every client is let in and answered, none
// turned away by a short listen backlog or a lack of file descriptors.

#include "server_fixture.h"

#include "protocol/packets.h"
#include "protocol/windows1252.h"
#include "server/net/open_file_limit.h"
#include "server/net/unique_fd.h"
#include "server/protocol/server_packets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace yarnek::test {
namespace {

using namespace std::chrono_literals;

constexpr int kClients = 2000;

// A bare non-blocking socket that logs in as soon as it is connected and
// keeps what the server sends.
struct CrowdMember {
  server::UniqueFd fd;
  QByteArray login;
  bool loginSent = false;
  QByteArray received;
};

TEST_F(ServerTest, CrowdConnectingAtOnceAllGetTheRoomList) {
  // Both ends of every connection are in this process.
  EXPECT_EQ(server::raiseOpenFileLimit(), std::nullopt);
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_cur < rlim_t(2 * kClients + 100)) GTEST_SKIP() << "too few file descriptors allowed";

  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(server_->port());
  to.sin_addr.s_addr = htonl(server_->address().toIPv4Address());
  std::vector<CrowdMember> crowd(kClients);
  for (int i = 0; i < kClients; ++i) {
    CrowdMember& member = crowd[i];
    member.login = encodeWindows1252(MakeLoginPacket(QStringLiteral("someone%1").arg(i)));
    member.fd.reset(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(member.fd.isValid());
    const int result = ::connect(member.fd.get(), reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    ASSERT_TRUE(result == 0 || errno == EINPROGRESS) << std::strerror(errno);
  }

  const QByteArray roomList = encodeWindows1252(server::MakeRoomListPacket(server::SlashTerminatedList(
      {server::RoomListEntry(QStringLiteral("Lobby"), 0), server::RoomListEntry(QStringLiteral("Games"), 0)})));
  const auto allAnswered = [&] {
    int answered = 0;
    for (CrowdMember& member : crowd) {
      // A send on a socket still connecting fails and is tried again next time.
      if (!member.loginSent) {
        member.loginSent = ::send(member.fd.get(), member.login.constData(), member.login.size(), MSG_NOSIGNAL) ==
                           member.login.size();
      }
      char buffer[4096];
      ssize_t got = 0;
      while ((got = ::recv(member.fd.get(), buffer, sizeof(buffer), 0)) > 0) member.received.append(buffer, got);
      answered += member.received.size() >= roomList.size() ? 1 : 0;
    }
    return answered == kClients;
  };
  EXPECT_TRUE(waitUntil(allAnswered, 120s));

  int right = 0;
  for (const CrowdMember& member : crowd) right += member.received == roomList ? 1 : 0;
  EXPECT_EQ(right, kClients);
  EXPECT_EQ(server_->sessionCount(), kClients);
  EXPECT_TRUE(log_.filter(QStringLiteral("closed")).isEmpty());
  EXPECT_TRUE(log_.filter(QStringLiteral("cannot accept")).isEmpty());
}

}  // namespace
}  // namespace yarnek::test
