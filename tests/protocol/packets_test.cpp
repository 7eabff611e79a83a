/*
 * Pins down the packets the client sends, first as raw bytes and then as lists of fields. A
 * builder returns a QString, which goes either through encodeWindows1252, to be compared with hex,
 * or through fieldsOf, which cuts it at each FieldSeparator. The separator is two characters on
 * the Qt side and the two bytes A5 80 on the wire, and it follows the last field too, so a split
 * ends in an empty string. The later tests show what unusual text does to that layout.
 */
#include "protocol/packets.h"

#include "protocol/windows1252.h"
#include "protocol_test_support.h"

#include <gtest/gtest.h>

namespace yarnek {
namespace {

using test::fieldsOf;

TEST(Packets, LoginGoesOnTheWireByteForByte) {
  // Seven fields hold 17 bytes and each is closed by the two bytes A5 80, so 17 + 14 = 31.
  const QByteArray expected = QByteArray::fromHex(
      "434854A580" "3330A580" "4138A580" "3934A580" "3033A580" "313026A580" "616263A580");
  // fromHex skips characters that are not hex digits, so a slip in the literal would show up here
  // as a wrong length.
  ASSERT_EQ(expected.size(), 31);
  EXPECT_EQ(encodeWindows1252(MakeLoginPacket(QStringLiteral("abc"))), expected);
}

TEST(Packets, ProbeReplyIsAlwaysTheSame25Bytes) {
  const QByteArray expected = QByteArray::fromHex("434854A580" "3330A580" "4C35A580" "3031A580" "3935A580" "3137A580");
  ASSERT_EQ(expected.size(), 25);
  EXPECT_EQ(encodeWindows1252(MakeProbeReply()), expected);
}

struct BuilderCase {
  const char* name;
  QString packet;
  QStringList fields;  // the last, empty field is the one after the final separator
};

TEST(Packets, EveryBuilderLaysOutItsFields) {
  const QString nick = QStringLiteral("Nick"), room = QStringLiteral("Lobby"),
                text = QStringLiteral("hello there"), peer = QStringLiteral("peer");
  const BuilderCase cases[] = {
      {"Login", MakeLoginPacket(nick), {"CHT", "30", "A8", "94", "03", "10&", "Nick", ""}},
      {"ProbeReply", MakeProbeReply(), {"CHT", "30", "L5", "01", "95", "17", ""}},
      {"CreateRoom", MakeCreateRoomPacket(room), {"CHT", "30", "N*", "95", "04", "02", "Lobby", ""}},
      // Room comes first among the arguments, but the nickname comes first on the wire.
      {"JoinRoom", MakeJoinRoomPacket(room, nick), {"CHT", "30", "G3", "85", "17", "71", "Nick", "55", "Lobby", ""}},
      {"RoomMessage", MakeRoomMessagePacket(nick, text, room),
       {"CHT", "30", "K9", "99", "23", "02", "Nick", "05", "hello there", "Lobby", ""}},
      {"LeaveRoom", MakeLeaveRoomPacket(nick, room),
       {"CHT", "30", "*JN/E", "888", "174", "49", "19", "Nick", "392", "Lobby", ""}},
      {"PrivateMessage", MakePrivateMessagePacket(nick, peer, text),
       {"CHT", "30", QStringLiteral("*\u00AE"), "832", "91", "81", "Nick", "18", "peer", "hello there", ""}},
      {"TypingNotice", MakeTypingPacket(nick, peer),
       {"CHT", "30", QStringLiteral("m/\u00B0"), "983", "48", "63", "Nick", "peer", ""}},
  };
  for (const BuilderCase& c : cases) {
    EXPECT_EQ(fieldsOf(c.packet), c.fields) << c.name;
    EXPECT_TRUE(c.packet.endsWith(FieldSeparator)) << c.name;
  }
}

TEST(Packets, SeparatorInsideTextShiftsTheLaterFields) {
  const QStringList fields = fieldsOf(MakeRoomMessagePacket(
      QStringLiteral("bob"), QStringLiteral("before\u00A5\u20ACafter"), QStringLiteral("Lobby")));
  // A room message normally splits into 11 pieces. The separator inside the text makes it 12,
  // which moves the room from index 9 to 10.
  ASSERT_EQ(fields.size(), 12);
  EXPECT_EQ(fields[8], QStringLiteral("before"));
  EXPECT_EQ(fields[9], QStringLiteral("after"));  // where the room belongs
  EXPECT_EQ(fields[10], QStringLiteral("Lobby"));
  EXPECT_TRUE(containsFieldSeparator(QStringLiteral("x\u00A5\u20ACy")));
  EXPECT_FALSE(containsFieldSeparator(QStringLiteral("\u20AC\u00A5 \u00A5")));  // either half alone is text
  // Long texts are searched another way; same answers.
  const QString longText = QString(60, u'x') + QStringLiteral("\u20AC \u00A5") + QString(60, u'y');
  EXPECT_FALSE(containsFieldSeparator(longText));
  EXPECT_EQ(indexOfFieldSeparator(longText + FieldSeparator.toString() + u'z'), longText.size());
  // Starting at 1 passes over the separator at 0. The next one follows its two characters and the
  // 123 of longText, at 125.
  EXPECT_EQ(indexOfFieldSeparator(FieldSeparator.toString() + longText + FieldSeparator.toString(), 1), longText.size() + 2);
}

TEST(Packets, EmptyNicknameGivesAnEmptyField) {
  const QStringList fields = fieldsOf(MakeLoginPacket(QString()));
  // The nickname's empty field is at 6 and the piece after the final separator at 7, so no field
  // is dropped.
  ASSERT_EQ(fields.size(), 8);
  EXPECT_EQ(fields[6], QString());
}

TEST(Packets, LatinCharactersTakeOneByteEach) {
  const QByteArray wire = encodeWindows1252(MakeLoginPacket(QStringLiteral("Ren\u00E9e")));
  EXPECT_EQ(wire.size(), 28 + 5);  // 28 bytes around the nickname, one per letter
  // The literal is split because the e after \xE9 would otherwise be read as another hex digit.
  EXPECT_TRUE(wire.contains(QByteArray("Ren\xE9" "e\xA5\x80")));
}

}  // namespace
}  // namespace yarnek
