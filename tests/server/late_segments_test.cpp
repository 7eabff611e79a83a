// A client's packet that reaches the server in pieces far apart (a segment
// TCP held back, a login typed into a terminal) is still answered or
// relayed exactly once, whole: a gap longer than the quiet time never cuts a
// packet that still lacks fields the server reads.

#include "server_fixture.h"

#include "protocol/packets.h"
#include "protocol/windows1252.h"

namespace yarnek::test {
namespace {

using namespace std::chrono_literals;

// Far above the server's quiet time, far below the time it waits for the
// rest of a packet.
constexpr auto kGap = 300ms;

enum class Kind { Login, RoomMessage, PrivateMessage };

// Where a piece ends, found in the packet it cuts.
enum class Cut { InsideHeader, InsideKey, InsideText, BeforeFinalSeparator, InsideFinalSeparator };

const QString kText = QStringLiteral("hello there");

qsizetype cutAt(const QString& packet, Cut cut) {
  switch (cut) {
    case Cut::InsideHeader: return 2;                                  // "CH"
    case Cut::InsideKey: return PacketHeader.size() + 1;               // the key's first character
    case Cut::InsideText: return packet.lastIndexOf(kText) + 5;        // "hello| there"
    case Cut::BeforeFinalSeparator: return packet.size() - FieldSeparator.size();
    case Cut::InsideFinalSeparator: return packet.size() - 1;
  }
  return 0;
}

struct LateCase {
  std::string name;
  Kind kind;
  std::vector<Cut> cuts;
};

void PrintTo(const LateCase& lateCase, std::ostream* out) { *out << lateCase.name; }

class LateSegments : public ServerTest, public ::testing::WithParamInterface<LateCase> {
 protected:
  void sendInPieces(ChatTestClient& client, const QString& packet) {
    const QByteArray bytes = encodeWindows1252(packet);
    qsizetype from = 0;
    for (Cut cut : GetParam().cuts) {
      const qsizetype to = cutAt(packet, cut);
      ASSERT_GT(to, from);
      client.sendBytes(bytes.sliced(from, to - from));
      pumpEvents(kGap);
      from = to;
    }
    client.sendBytes(bytes.sliced(from));
  }
};

TEST_P(LateSegments, AnsweredOnceWhole) {
  switch (GetParam().kind) {
    case Kind::Login: {
      // The nickname is the text here, so the text cut falls inside it.
      ChatTestClient& client = connectClient();
      sendInPieces(client, MakeLoginPacket(kText));
      ASSERT_TRUE(client.waitFor(QStringLiteral("RoomList Lobby (0)/Games (0)/")));
      EXPECT_EQ(takeUpToOwnMarker(client, kText), QStringList{QStringLiteral("RoomList Lobby (0)/Games (0)/")});
      EXPECT_EQ(log_.filter(QStringLiteral("logged in as \"hello there\"")).size(), 1)
          << log_.join(u'\n').toStdString();
      break;
    }
    case Kind::RoomMessage: {
      ChatTestClient& alice = inRoom(QStringLiteral("alice"), QStringLiteral("Lobby"));
      ChatTestClient& bob = inRoom(QStringLiteral("bob"), QStringLiteral("Lobby"));
      ASSERT_TRUE(alice.waitFor(QStringLiteral("UserJoined bob|Lobby")));
      alice.take();
      bob.take();
      sendInPieces(bob, MakeRoomMessagePacket(QStringLiteral("bob"), kText, QStringLiteral("Lobby")));
      ASSERT_TRUE(alice.waitFor(QStringLiteral("RoomMessage bob|hello there|Lobby")));
      EXPECT_EQ(takeUpToMarkerFrom(bob, alice), QStringList{QStringLiteral("RoomMessage bob|hello there|Lobby")});
      EXPECT_EQ(takeUpToOwnMarker(bob), QStringList{});
      break;
    }
    case Kind::PrivateMessage: {
      ChatTestClient& alice = loggedIn(QStringLiteral("alice"));
      ChatTestClient& bob = loggedIn(QStringLiteral("bob"));
      alice.take();
      bob.take();
      sendInPieces(bob, MakePrivateMessagePacket(QStringLiteral("bob"), QStringLiteral("alice"), kText));
      ASSERT_TRUE(alice.waitFor(QStringLiteral("PrivateMessage bob|hello there")));
      EXPECT_EQ(takeUpToMarkerFrom(bob, alice), QStringList{QStringLiteral("PrivateMessage bob|hello there")});
      EXPECT_EQ(takeUpToOwnMarker(bob), QStringList{});
      break;
    }
  }
}

std::vector<LateCase> lateCases() {
  const std::vector<std::pair<const char*, Kind>> kinds = {
      {"Login", Kind::Login}, {"RoomMessage", Kind::RoomMessage}, {"PrivateMessage", Kind::PrivateMessage}};
  const std::vector<std::pair<const char*, std::vector<Cut>>> cutSets = {
      {"InsideHeader", {Cut::InsideHeader}},
      {"InsideKey", {Cut::InsideKey}},
      {"InsideText", {Cut::InsideText}},
      {"BeforeFinalSeparator", {Cut::BeforeFinalSeparator}},
      {"InsideFinalSeparator", {Cut::InsideFinalSeparator}},
      {"AtEveryPoint", {Cut::InsideHeader, Cut::InsideKey, Cut::InsideText, Cut::BeforeFinalSeparator,
                        Cut::InsideFinalSeparator}},
  };
  std::vector<LateCase> cases;
  for (const auto& [kindName, kind] : kinds) {
    for (const auto& [cutName, cuts] : cutSets) {
      cases.push_back(LateCase{std::string(kindName) + "_" + cutName, kind, cuts});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cuts, LateSegments, ::testing::ValuesIn(lateCases()),
                         [](const auto& info) { return info.param.name; });

// As someone typing into a terminal would send it: every byte on its own,
// each one after a pause longer than the quiet time.
TEST_F(ServerTest, LoginTypedByteByByteIsAnsweredOnce) {
  ChatTestClient& client = connectClient();
  const QByteArray bytes = encodeWindows1252(MakeLoginPacket(QStringLiteral("ab")));
  for (char byte : bytes) {
    client.sendBytes(QByteArray(1, byte));
    pumpEvents(100ms);
  }
  ASSERT_TRUE(client.waitFor(QStringLiteral("RoomList Lobby (0)/Games (0)/")));
  EXPECT_EQ(takeUpToOwnMarker(client, QStringLiteral("ab")), QStringList{QStringLiteral("RoomList Lobby (0)/Games (0)/")});
  EXPECT_TRUE(client.isConnected());
}

}  // namespace
}  // namespace yarnek::test
