#include "protocol/packet_framer.h"

#include "protocol/dispatcher.h"
#include "protocol_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <vector>

namespace yarnek {
namespace {

using test::packetOf;
using test::RecordingReceiver;
using test::RecordingSender;

// What came out of a framer whose handler records every piece and hands it to
// HandlePacket, as the client does.
struct Outcome {
  QStringList pieces;
  QStringList calls;
  QStringList sent;
};

struct RecordingFramer {
  explicit RecordingFramer(qsizetype maxHeld = PacketFramer::kDefaultMaxHeld)
      : framer([this](QStringView packet) { onPacket(packet); }, maxHeld) {}

  void onPacket(QStringView packet) {
    out.pieces << packet.toString();
    HandlePacket(packet, sender, receiver);
    if (hook) hook(packet);
  }
  Outcome outcome() {
    out.calls = receiver.calls;
    out.sent = sender.sent;
    return out;
  }

  RecordingSender sender;
  RecordingReceiver receiver;
  Outcome out;
  std::function<void(QStringView)> hook;  // runs inside the handler, after dispatch
  PacketFramer framer;
};

// Feeds `stream` cut at the given positions (ascending), then flushes.
Outcome feedInPieces(const QString& stream, const std::vector<qsizetype>& cuts) {
  RecordingFramer r;
  qsizetype at = 0;
  for (qsizetype cut : cuts) {
    r.framer.feed(QStringView(stream).sliced(at, cut - at));
    at = cut;
  }
  r.framer.feed(QStringView(stream).sliced(at));
  r.framer.flush();
  EXPECT_FALSE(r.framer.holdsPartialPacket());
  return r.outcome();
}

class MixedStream : public ::testing::Test {
 protected:
  void SetUp() override {
    packets = {
        packetOf({u"CHT", u"30", u"\u00E1", u"", u"84"}),
        packetOf({u"CHT", u"30", u"8B", u"", u"00", u"Lobby/Games/"}),
        packetOf({u"CHT", u"30", u"1F", u"", u"11", u"", u"ann/bob/"}),
        // Either half of the separator alone is text, also right before a separator.
        MakeRoomMessagePacket("bob", QStringLiteral("caf\u00E9 costs 5 \u20AC or 5 \u00A5"), "Lobby"),
        MakeRoomMessagePacket("eve", QString(40, u'.') + QStringLiteral(" a long line, 9 \u20AC / 9 \u00A5"), "Lobby"),
        packetOf({u"CHT", u"30", u"ZZ", u"1", u"99", u"unknown kind"}),
        packetOf({u"CHT", u"30", u"9D", u"", u"15", u"", u"ann", u"Lobby"}),
        // Looks like a header inside a packet.
        MakeRoomMessagePacket("ann", "CHT", "30"),
        MakeLeaveRoomPacket("bob", "Lobby"),
        roomListWithExtraField,
        MakePrivateMessagePacket("bob", "ann", "psst"),
        MakeTypingPacket("bob", "ann"),
    };
    stream = packets.join(QString());
    RecordingFramer direct;
    for (const QString& p : packets) direct.onPacket(p);
    expectedCalls = direct.outcome().calls;
    expectedSent = direct.outcome().sent;

    // The room list with an extra field is complete, as far as anyone can
    // tell, after its known fields; when the stream is cut right there it is
    // dispatched at once and its extra field follows as a piece of its own
    // (which matches no key).
    extraFieldAt = packets.indexOf(roomListWithExtraField);
    extraFieldCut = stream.indexOf(roomListWithExtraField) + roomListWithExtraField.indexOf(u"extra");
  }

  QStringList expectedPieces(const std::vector<qsizetype>& cuts) const {
    if (std::find(cuts.begin(), cuts.end(), extraFieldCut) == cuts.end()) return packets;
    QStringList pieces = packets;
    const qsizetype known = roomListWithExtraField.indexOf(u"extra");
    pieces[extraFieldAt] = roomListWithExtraField.first(known);
    pieces.insert(extraFieldAt + 1, roomListWithExtraField.sliced(known));
    return pieces;
  }

  void expectWhole(const Outcome& out, const std::vector<qsizetype>& cuts, const std::string& what) const {
    EXPECT_EQ(out.pieces, expectedPieces(cuts)) << what;
    EXPECT_EQ(out.calls, expectedCalls) << what;
    EXPECT_EQ(out.sent, expectedSent) << what;
  }

  const QString roomListWithExtraField = packetOf({u"CHT", u"30", u"8B", u"", u"00", u"Lobby/", u"extra"});
  QStringList packets;
  QString stream;
  QStringList expectedCalls, expectedSent;
  qsizetype extraFieldAt = -1, extraFieldCut = -1;
};

TEST_F(MixedStream, EveryPacketOnceAndInOrderWhereverTheStreamIsCut) {
  ASSERT_EQ(expectedCalls.size(), 10);  // the probe is answered; the unknown kind is ignored
  ASSERT_EQ(expectedSent, QStringList{MakeProbeReply()});

  expectWhole(feedInPieces(stream, {}), {}, "one arrival");
  for (qsizetype cut = 1; cut < stream.size(); ++cut) {
    expectWhole(feedInPieces(stream, {cut}), {cut}, "cut at " + std::to_string(cut));
  }
  std::vector<qsizetype> everyChar(stream.size() - 1);
  std::iota(everyChar.begin(), everyChar.end(), 1);
  expectWhole(feedInPieces(stream, everyChar), everyChar, "one character an arrival");
}

TEST_F(MixedStream, RandomArrivals) {
  std::mt19937 rng(5106);
  for (int trial = 0; trial < 300; ++trial) {
    // Arrivals from a few characters up to most of the stream, so some hold several packets.
    std::uniform_int_distribution<qsizetype> size(1, trial % 2 ? 16 : stream.size() / 2);
    std::vector<qsizetype> cuts;
    for (qsizetype at = size(rng); at < stream.size(); at += size(rng)) cuts.push_back(at);
    expectWhole(feedInPieces(stream, cuts), cuts, "trial " + std::to_string(trial));
  }
}

TEST(PacketFramer, CompletePacketIsDispatchedByTheFeedThatCompletesIt) {
  const QStringList packets = {
      packetOf({u"CHT", u"30", u"\u00E1", u"", u"84"}),
      packetOf({u"CHT", u"30", u"8B", u"", u"00", u"Lobby/"}),
      packetOf({u"CHT", u"30", u"1F", u"", u"11", u"", u"ann/"}),
      MakeRoomMessagePacket("bob", "hi", "Lobby"),
      packetOf({u"CHT", u"30", u"9D", u"", u"15", u"", u"ann", u"Lobby"}),
      MakeLeaveRoomPacket("bob", "Lobby"),
      MakePrivateMessagePacket("bob", "ann", "psst"),
      MakeTypingPacket("bob", "ann"),
  };
  const QString stream = packets.join(QString());
  std::set<qsizetype> ends;
  qsizetype end = 0;
  for (const QString& p : packets) ends.insert(end += p.size());

  RecordingFramer r;
  qsizetype complete = 0;
  for (qsizetype at = 0; at < stream.size(); ++at) {
    r.framer.feed(QStringView(stream).sliced(at, 1));
    if (ends.count(at + 1)) ++complete;
    ASSERT_EQ(r.out.pieces.size(), complete) << "after character " << at;
    EXPECT_EQ(r.framer.holdsPartialPacket(), ends.count(at + 1) == 0) << "after character " << at;
  }
  EXPECT_EQ(r.out.pieces, packets);
}

struct HeldCase {
  const char* name;
  QString last;  // follows a complete packet; cannot be known complete
};

TEST(PacketFramer, UnfinishedLastPacketWaitsForFlushThenGoesWhole) {
  const HeldCase cases[] = {
      {"no final separator", packetOf({u"CHT", u"30", u"K9", u"99", u"23", u"02", u"bob", u"05", u"hi", u"Lobby"}, false)},
      {"unknown kind", packetOf({u"CHT", u"30", u"ZZ", u"", u"99"})},
      {"cut short", QStringLiteral("CHT\u00A5\u20AC30\u00A5")},
  };
  const QString first = MakeTypingPacket("bob", "ann");
  for (const HeldCase& c : cases) {
    RecordingFramer r;
    r.framer.feed(first + c.last);
    EXPECT_EQ(r.out.pieces, QStringList{first}) << c.name;
    EXPECT_TRUE(r.framer.holdsPartialPacket()) << c.name;
    r.framer.flush();
    EXPECT_EQ(r.out.pieces, (QStringList{first, c.last})) << c.name;
    EXPECT_FALSE(r.framer.holdsPartialPacket()) << c.name;
    r.framer.flush();
    EXPECT_EQ(r.out.pieces.size(), 2) << c.name;
  }
  RecordingFramer r;
  r.framer.feed(cases[0].last);
  r.framer.flush();
  EXPECT_EQ(r.receiver.calls, QStringList{"roomMessage(bob|hi|Lobby)"});
}

// Text without a separator never ends a packet; only the bound cuts it.
QString filler(qsizetype size) {
  QString text(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < size; ++i) text[i] = QChar(char16_t(u'a' + i % 23));
  return text;
}

void expectBoundKept(const QStringList& pieces, qsizetype maxHeld, const QString& fed) {
  qsizetype largest = 0;
  for (const QString& p : pieces) largest = std::max(largest, p.size());
  EXPECT_LE(largest, maxHeld);
  EXPECT_EQ(pieces.join(QString()), fed);  // nothing lost, nothing twice, in order
}

TEST(PacketFramer, NeverHoldsMoreThanTheBound) {
  const QString big = filler(3 << 20);
  {
    RecordingFramer r;
    r.framer.feed(big);
    EXPECT_EQ(r.out.pieces.size(), 3);
    expectBoundKept(r.out.pieces, PacketFramer::kDefaultMaxHeld, big);
  }
  {
    RecordingFramer r;
    for (qsizetype at = 0; at < big.size(); at += 4000) r.framer.feed(QStringView(big).sliced(at, std::min<qsizetype>(4000, big.size() - at)));
    r.framer.flush();
    expectBoundKept(r.out.pieces, PacketFramer::kDefaultMaxHeld, big);
  }
  // A small bound, arrivals of every size around it.
  std::mt19937 rng(7);
  const qsizetype maxHeld = 100;
  const QString text = filler(20000);
  RecordingFramer r(maxHeld);
  std::uniform_int_distribution<qsizetype> size(1, 3 * maxHeld);
  for (qsizetype at = 0; at < text.size();) {
    const qsizetype n = std::min(size(rng), text.size() - at);
    r.framer.feed(QStringView(text).sliced(at, n));
    at += n;
  }
  r.framer.flush();
  expectBoundKept(r.out.pieces, maxHeld, text);
}

TEST(PacketFramer, ResetDropsWhatIsHeld) {
  RecordingFramer r;
  r.framer.feed(QStringLiteral("CHT\u00A5\u20AC30\u00A5\u20ACK9\u00A5\u20AC99"));
  r.framer.reset();
  EXPECT_FALSE(r.framer.holdsPartialPacket());
  const QString whole = MakeTypingPacket("bob", "ann");
  r.framer.feed(whole);
  r.framer.flush();
  EXPECT_EQ(r.out.pieces, QStringList{whole});
}

// A handler may let events run (a send does), so the framer is fed, flushed or
// reset from inside its own handler.
class ReentrantFramer : public ::testing::Test {
 protected:
  const QString a = MakeTypingPacket("a", "x");
  const QString b = MakeTypingPacket("b", "x");
  const QString c = MakeTypingPacket("c", "x");
  const QString partial = QStringLiteral("CHT\u00A5\u20AC30\u00A5\u20ACZZ");
  RecordingFramer r;

  // Runs `action` inside the handler of the first packet only.
  void onFirstPacket(std::function<void()> action) {
    r.hook = [this, action](QStringView) {
      if (r.out.pieces.size() == 1) action();
    };
  }
};

TEST_F(ReentrantFramer, FedInsideAHandlerComesAfterWhatWasFedBefore) {
  onFirstPacket([&] { r.framer.feed(c); });
  r.framer.feed(a + b);
  EXPECT_EQ(r.out.pieces, (QStringList{a, b, c}));
}

TEST_F(ReentrantFramer, FlushInsideAHandlerTakesOnlyWhatCameBeforeIt) {
  onFirstPacket([&] {
    r.framer.flush();
    r.framer.feed(c);
  });
  r.framer.feed(a + b + partial);
  EXPECT_EQ(r.out.pieces, (QStringList{a, b, partial, c}));
}

TEST_F(ReentrantFramer, ResetInsideAHandlerDropsTheRestButKeepsLaterFeeds) {
  onFirstPacket([&] {
    r.framer.reset();
    r.framer.feed(c);
  });
  r.framer.feed(a + b + partial);
  r.framer.flush();
  EXPECT_EQ(r.out.pieces, (QStringList{a, c}));
}

TEST_F(ReentrantFramer, PacketStaysReadableWhileItsHandlerFeedsMuch) {
  const qsizetype copies = (2 << 20) / c.size();  // more than the bound
  const QString many = c.repeated(copies);
  r.hook = [&](QStringView packet) {
    if (r.out.pieces.size() != 1) return;
    const QString before = packet.toString();
    r.framer.feed(many);
    r.framer.feed(packet);  // the packet's own text, fed back
    EXPECT_EQ(packet, before);
  };
  r.framer.feed(a + b);
  ASSERT_EQ(r.out.pieces.size(), copies + 3);
  EXPECT_EQ(r.out.pieces.first(2), (QStringList{a, b}));
  EXPECT_EQ(r.out.pieces.count(c), copies);
  EXPECT_EQ(r.out.pieces.last(), a);
}

TEST_F(ReentrantFramer, CallersTextMayGoAwayWhileHandlersRun) {
  for (qsizetype maxHeld : {PacketFramer::kDefaultMaxHeld, qsizetype(50)}) {
    RecordingFramer local(maxHeld);
    auto arrival = std::make_unique<QString>(a + b + c);
    local.hook = [&](QStringView) { arrival.reset(); };  // e.g. the socket layer reuses its buffer
    local.framer.feed(*arrival);
    EXPECT_EQ(local.out.pieces, (QStringList{a, b, c})) << "bound " << maxHeld;
  }
}

}  // namespace
}  // namespace yarnek
