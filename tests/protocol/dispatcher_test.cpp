/*
 * Feeds hand-built packets to HandlePacket and reads the result from two recorders: a probe shows
 * up as a reply in the sender, the other kinds as a call in the receiver. A table with one packet
 * per kind drives two tests, one with the packets complete and one with the last field cut off.
 * The remaining tests cover keys that match nothing, header fields, repeated probes, two packets
 * in one call, and a packet handled while the probe reply is still being sent.
 */
#include "protocol/dispatcher.h"

#include "protocol_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace yarnek {
namespace {

using test::packetOf;
using test::RecordingReceiver;
using test::RecordingSender;

class HandlePacketTest : public ::testing::Test {
 protected:
  // Both recorders accumulate over the calls within one test, so a test that calls this twice
  // expects the results of both in order.
  void handle(const QString& packet) { HandlePacket(packet, sender, receiver); }

  RecordingSender sender;
  RecordingReceiver receiver;
};

// One packet of every kind the client acts on, with exactly the fields its
// branch reads (so without the final separator). The server may split a key
// between fields 2 and 4 as it likes; only the two together count.
struct KindCase {
  const char* name;
  // Must end with the last field the branch needs, because one test drops exactly that field and
  // expects silence.
  std::vector<QString> fields;
  QString call;  // "" for the probe, which is answered instead
};

// The key splits vary on purpose: the user list has "1" and "F11", while the user-joined key sits
// whole in field 2 with field 4 empty. A typing notice stops at the sender's name, since its
// branch runs without the recipient.
std::vector<KindCase> kindCases() {
  return {
      {"Probe", {"CHT", "30", QStringLiteral("\u00E18"), "x", "4"}, ""},
      {"RoomList", {"CHT", "30", "8B", "", "00", "Lobby/Games/"}, "roomList(Lobby/Games/)"},
      {"UserList", {"CHT", "30", "1", "9", "F11", "1", "ann/bob/"}, "userList(ann/bob/)"},
      {"RoomMessage", {"CHT", "30", "K9", "99", "23", "02", "bob", "05", "hi", "Lobby"}, "roomMessage(bob|hi|Lobby)"},
      {"UserJoined", {"CHT", "30", "9D15", "7", "", "1", "ann", "Lobby"}, "userJoined(ann|Lobby)"},
      {"LeaveRoom", {"CHT", "30", "*JN/E", "888", "174", "49", "19", "bob", "392", "Lobby"}, "leaveRoom(bob|Lobby)"},
      {"PrivateMessage", {"CHT", "30", QStringLiteral("*\u00AE"), "832", "91", "81", "bob", "18", "ann", "psst"},
       "privateMessage(bob|psst)"},
      {"TypingNotice", {"CHT", "30", QStringLiteral("m/\u00B0"), "983", "48", "63", "bob"}, "typingNotice(bob)"},
  };
}

// Puts separators only between fields, so a smaller count drops the last field together with the
// separator before it. A count of 3 gives two separators and no final one.
QString joined(const std::vector<QString>& fields, size_t count) {
  QString out;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) out += FieldSeparator;
    out += fields[i];
  }
  return out;
}

// Checks both recorders in either case, so a branch that reports a call and also sends something
// fails.
void expectHandled(const KindCase& c, const RecordingSender& sender, const RecordingReceiver& receiver) {
  if (c.call.isEmpty()) {
    EXPECT_EQ(sender.sent, QStringList{MakeProbeReply()}) << c.name;
    EXPECT_TRUE(receiver.calls.isEmpty()) << c.name;
  } else {
    EXPECT_EQ(receiver.calls, QStringList{c.call}) << c.name;
    EXPECT_TRUE(sender.sent.isEmpty()) << c.name;
  }
}

TEST(HandlePacket, EveryKeyRunsItsOwnBranchWithItsFields) {
  for (const KindCase& c : kindCases()) {
    // The last field must come out the same whether the packet ends on it or on a separator.
    for (bool finalSeparator : {false, true}) {
      RecordingSender sender;
      RecordingReceiver receiver;
      QString packet = joined(c.fields, c.fields.size());
      if (finalSeparator) packet += FieldSeparator;
      HandlePacket(packet, sender, receiver);
      expectHandled(c, sender, receiver);
    }
  }
}

TEST(HandlePacket, ArrivalOneFieldShortOfItsBranchIsDropped) {
  for (const KindCase& c : kindCases()) {
    RecordingSender sender;
    RecordingReceiver receiver;
    HandlePacket(joined(c.fields, c.fields.size() - 1), sender, receiver);
    EXPECT_TRUE(receiver.calls.isEmpty()) << c.name;
    EXPECT_TRUE(sender.sent.isEmpty()) << c.name;
  }
}

// The near misses include an accented capital, a trailing space that makes the key "K9 23", and
// half separators. That last text splits into only three fields, so there is no field 4 to
// complete a key.
TEST_F(HandlePacketTest, KeysDifferingInLetterCaseOrUnknownMatchNothing) {
  for (const QString& packet : {
           packetOf({u"CHT", u"30", u"k9", u"99", u"23", u"02", u"bob", u"05", u"hi", u"Lobby"}),
           packetOf({u"CHT", u"30", u"8b", u"", u"00", u"Lobby/"}),
           packetOf({u"CHT", u"30", u"\u00C18", u"", u"4"}),
           packetOf({u"CHT", u"30", u"*JN/e", u"888", u"174", u"49", u"19", u"bob", u"392", u"Lobby"}),
           packetOf({u"CHT", u"30", u"A8", u"94", u"03", u"10&", u"bob"}),  // the client's own Login
           packetOf({u"CHT", u"30", u"K9 ", u"99", u"23", u"02", u"bob", u"05", u"hi", u"Lobby"}),
           QStringLiteral("CHT\u00A530\u20ACK9\u00A5\u20AC99\u00A5\u20AC23"),  // half separators are text
       }) {
    handle(packet);
  }
  EXPECT_TRUE(receiver.calls.isEmpty()) << receiver.calls.join(u", ").toStdString();
  EXPECT_TRUE(sender.sent.isEmpty());
}

TEST_F(HandlePacketTest, HeaderIsNeverExamined) {
  handle(packetOf({u"XYZ", u"31", u"K9", u"99", u"23", u"02", u"bob", u"05", u"hi", u"Lobby"}));
  // The fields between the key halves and around the name are blank here too, so their usual
  // values 99, 02 and 05 play no part in the match.
  handle(packetOf({u"", u"", u"K9", u"", u"23", u"", u"ann", u"", u"yo", u"Lobby"}));
  EXPECT_EQ(receiver.calls, (QStringList{"roomMessage(bob|hi|Lobby)", "roomMessage(ann|yo|Lobby)"}));
}

TEST_F(HandlePacketTest, EachProbeGetsExactlyOneReply) {
  const QString probe = packetOf({u"CHT", u"30", u"\u00E1", u"", u"84"});
  handle(probe);
  handle(probe);
  EXPECT_EQ(sender.sent, (QStringList{MakeProbeReply(), MakeProbeReply()}));
}

// Fields are read by position: the first message fills fields 0 to 9, and the second begins at
// field 10, where the branch no longer looks.
TEST_F(HandlePacketTest, TwoJoinedPacketsShowOnlyTheFirst) {
  // One call is one packet; splitting a stream is the framer's job.
  handle(MakeRoomMessagePacket("bob", "first", "Lobby") + MakeRoomMessagePacket("ann", "second", "Lobby"));
  EXPECT_EQ(receiver.calls, QStringList{"roomMessage(bob|first|Lobby)"});
}

// Sending lets events run, so another packet may be handled before the probe
// branch returns.
class ReentrantSender : public PacketSender {
 public:
  explicit ReentrantSender(PacketReceiver& receiver) : receiver_(receiver) {}
  QStringList sent;
  bool SendToServer(const QString& packet) override {
    sent << packet;
    // The packet is recorded before the nested call, and the size check limits nesting to the
    // first send.
    if (sent.size() == 1) HandlePacket(MakeRoomMessagePacket("bob", "meanwhile", "Lobby"), *this, receiver_);
    return true;
  }

 private:
  PacketReceiver& receiver_;
};

TEST(HandlePacket, PacketHandledInsideTheProbeReply) {
  RecordingReceiver receiver;
  ReentrantSender sender(receiver);
  HandlePacket(packetOf({u"CHT", u"30", u"\u00E1", u"", u"84"}), sender, receiver);
  // One reply and one call show that the nested packet neither repeated the probe's answer nor was
  // handled again once the outer call resumed.
  EXPECT_EQ(sender.sent, QStringList{MakeProbeReply()});
  EXPECT_EQ(receiver.calls, QStringList{"roomMessage(bob|meanwhile|Lobby)"});
}

}  // namespace
}  // namespace yarnek
