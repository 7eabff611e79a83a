// The server reads the client's packets at the fields the client writes
// them, and refuses any packet whose fields were shifted or cut.

#include "protocol/packets.h"
#include "qt_printers.h"
#include "server/protocol/client_packets.h"

#include <gtest/gtest.h>

namespace yarnek::server {
namespace {

struct ParseCase {
  const char* name;
  QString packet;
  ClientPacket expected;
};

void PrintTo(const ParseCase& parseCase, std::ostream* out) { *out << parseCase.name; }

class ClientPacketParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ClientPacketParse, ReadsTheClientsLayout) {
  const std::optional<ClientPacket> parsed = parseClientPacket(GetParam().packet);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->kind, GetParam().expected.kind);
  EXPECT_EQ(parsed->nickname, GetParam().expected.nickname);
  EXPECT_EQ(parsed->room, GetParam().expected.room);
  EXPECT_EQ(parsed->text, GetParam().expected.text);
  EXPECT_EQ(parsed->recipient, GetParam().expected.recipient);
}

using K = ClientPacketKind;
const QString N = QStringLiteral("Nick"), R = QStringLiteral("Room"), T = QStringLiteral("some text"),
              P = QStringLiteral("peer");

INSTANTIATE_TEST_SUITE_P(
    EveryKind, ClientPacketParse,
    ::testing::Values(ParseCase{"Login", MakeLoginPacket(N), {K::Login, N, {}, {}, {}}},
                      ParseCase{"ProbeReply", MakeProbeReply(), {K::ProbeReply, {}, {}, {}, {}}},
                      ParseCase{"CreateRoom", MakeCreateRoomPacket(R), {K::CreateRoom, {}, R, {}, {}}},
                      ParseCase{"JoinRoom", MakeJoinRoomPacket(R, N), {K::JoinRoom, {}, R, {}, {}}},
                      ParseCase{"RoomMessage", MakeRoomMessagePacket(N, T, R), {K::RoomMessage, {}, R, T, {}}},
                      ParseCase{"LeaveRoom", MakeLeaveRoomPacket(N, R), {K::LeaveRoom, {}, R, {}, {}}},
                      ParseCase{"PrivateMessage", MakePrivateMessagePacket(N, P, T), {K::PrivateMessage, {}, {}, T, P}},
                      ParseCase{"TypingNotice", MakeTypingPacket(N, P), {K::TypingNotice, {}, {}, {}, P}},
                      ParseCase{"EmptyFields", MakeRoomMessagePacket({}, {}, {}), {K::RoomMessage, {}, {}, {}, {}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClientPacketRefused, ShiftedCutOrUnknown) {
  const QString sep = FieldSeparator.toString();
  const QString message = MakeRoomMessagePacket(N, T, R);
  for (const QString& packet : {
           MakeRoomMessagePacket(N, T + sep + QStringLiteral("Other"), R),  // a separator in the text
           message.chopped(sep.size()),                                      // no final separator
           message + QStringLiteral("tail"),                                  // text after it
           message.left(message.indexOf(T)),                                  // cut short
           QString(message).replace(QStringLiteral("K9"), QStringLiteral("k9")),  // key in another case
           QStringLiteral("CHT") + sep + QStringLiteral("30") + sep,
           QString(),
       }) {
    EXPECT_FALSE(parseClientPacket(packet).has_value()) << packet.toStdString();
  }
}

}  // namespace
}  // namespace yarnek::server
