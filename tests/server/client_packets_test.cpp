// The server reads the client's packets at the fields the client writes
// them, and refuses any packet whose fields were shifted or cut.

#include "protocol/packets.h"
#include "qt_printers.h"
#include "protocol/windows1252.h"
#include "server/protocol/client_packet_stream.h"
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

using K = PacketKind;
const QString N = QStringLiteral("Nick"), R = QStringLiteral("Room"), T = QStringLiteral("some text"),
              P = QStringLiteral("peer");
const QString kSeparated = QStringLiteral("a") + FieldSeparator.toString() + QStringLiteral("b");
const QString kManySeparated = FieldSeparator.toString().repeated(8) + QStringLiteral("x");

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
                      ParseCase{"EmptyFields", MakeRoomMessagePacket({}, {}, {}), {K::RoomMessage, {}, {}, {}, {}}},
                      // A nickname holding the separator adds fields; the Login
                      // is still one, so the server can refuse it.
                      ParseCase{"LoginWithSeparatorInNickname", MakeLoginPacket(kSeparated),
                                {K::Login, kSeparated, {}, {}, {}}},
                      ParseCase{"LoginWithManySeparators", MakeLoginPacket(kManySeparated),
                                {K::Login, kManySeparated, {}, {}, {}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClientPacketRefused, ShiftedCutOrUnknown) {
  const QString sep = FieldSeparator.toString();
  const QString message = MakeRoomMessagePacket(N, T, R);
  for (const QString& packet : {
           MakeRoomMessagePacket(N, T + sep + QStringLiteral("Other"), R),  // a separator in the text
           message.chopped(sep.size()),                                      // no final separator
           message + QStringLiteral("tail"),                                  // text after it
           MakeLoginPacket(kSeparated) + QStringLiteral("tail"),              // a Login too
           message.left(message.indexOf(T)),                                  // cut short
           QString(message).replace(QStringLiteral("K9"), QStringLiteral("k9")),  // key in another case
           QStringLiteral("CHT") + sep + QStringLiteral("30") + sep,
           QString(),
       }) {
    EXPECT_FALSE(parseClientPacket(packet).has_value()) << packet.toStdString();
  }
}

// Every client packet is handed on the moment its last byte arrives (no
// event loop runs here, so the quiet-time flush never fires), however the
// stream is cut.
TEST(ClientPacketStreamTest, HandsOnEachPacketOnceWholeWhereverTheStreamIsCut) {
  // Ends with a kind only clients send: nothing but its layout tells that it is whole.
  const QStringList packets = {MakeProbeReply(),         MakeCreateRoomPacket(R),
                               MakeJoinRoomPacket(R, N), MakeRoomMessagePacket(N, T, R),
                               MakeLeaveRoomPacket(N, R), MakePrivateMessagePacket(N, P, T),
                               MakeTypingPacket(N, P),   MakeLoginPacket(N)};
  const QByteArray stream = encodeWindows1252(packets.join(QString()));

  for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
    QStringList got;
    ClientPacketStream reader([&got](QStringView packet) { got.append(packet.toString()); });
    reader.feed(stream.first(cut));
    reader.feed(stream.sliced(cut));
    ASSERT_EQ(got, packets) << "cut at byte " << cut;
  }

  QStringList got;
  ClientPacketStream reader([&got](QStringView packet) { got.append(packet.toString()); });
  for (char byte : stream) reader.feed(QByteArrayView(&byte, 1));
  EXPECT_EQ(got, packets);
}

}  // namespace
}  // namespace yarnek::server
