// One host cannot take every connection: an address holds at most the limit
// at once, an IPv6 one counted by its network and an IPv4-mapped one as the
// IPv4 address it is, and loopback, where a local proxy puts every client,
// is not counted unless asked.

#include "server/net/connections_per_address.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace yarnek::test {
namespace {

using server::ConnectionsPerAddress;
using server::SessionId;

constexpr qsizetype kLimit = 2;

struct Connects {
  const char* name;
  bool countLoopback;
  std::vector<std::pair<const char*, bool>> connects;  // from, admitted
};

void PrintTo(const Connects& connects, std::ostream* out) { *out << connects.name; }

class ConnectionsPerAddressTest : public ::testing::TestWithParam<Connects> {};

TEST_P(ConnectionsPerAddressTest, AdmitsUpToTheLimitPerAddress) {
  ConnectionsPerAddress counts(kLimit, GetParam().countLoopback);
  SessionId id = 0;
  for (const auto& [from, admitted] : GetParam().connects) {
    EXPECT_EQ(counts.admit(++id, QHostAddress(QString::fromLatin1(from))), admitted) << "#" << id << " from " << from;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ConnectionsPerAddressTest,
    ::testing::Values(
        Connects{"Ipv4", false, {{"192.0.2.1", true}, {"192.0.2.1", true}, {"192.0.2.1", false}, {"192.0.2.2", true}}},
        Connects{"Ipv4Mapped", false, {{"192.0.2.1", true}, {"::ffff:192.0.2.1", true}, {"192.0.2.1", false}}},
        Connects{"Ipv6ByItsNetwork",
                 false,
                 {{"2001:db8::1", true},
                  {"2001:db8::ffff:2", true},
                  {"2001:db8::3", false},
                  {"2001:db8:0:1::1", true}}},
        Connects{"LoopbackNotCounted",
                 false,
                 {{"127.0.0.1", true},
                  {"127.0.0.1", true},
                  {"127.0.0.1", true},
                  {"127.8.9.10", true},
                  {"::ffff:127.0.0.1", true},
                  {"::1", true},
                  {"::1", true},
                  {"::1", true}}},
        Connects{"LoopbackCountedWhenAsked",
                 true,
                 {{"127.0.0.1", true}, {"127.0.0.1", true}, {"127.0.0.1", false}, {"::1", true}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectionsPerAddress, APlaceFreedIsTakenAgainAndARefusalHoldsNone) {
  ConnectionsPerAddress counts(kLimit, false);
  const QHostAddress host(QStringLiteral("192.0.2.1"));
  ASSERT_TRUE(counts.admit(1, host));
  ASSERT_TRUE(counts.admit(2, host));
  ASSERT_FALSE(counts.admit(3, host));
  counts.release(3);  // refused, so counted nowhere
  EXPECT_FALSE(counts.admit(4, host));
  counts.release(1);
  EXPECT_TRUE(counts.admit(5, host));
  EXPECT_FALSE(counts.admit(6, host));
  counts.release(2);
  counts.release(5);
  EXPECT_TRUE(counts.admit(7, host));
  EXPECT_TRUE(counts.admit(8, host));
}

}  // namespace
}  // namespace yarnek::test
