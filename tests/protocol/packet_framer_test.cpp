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

using Clock = PacketFramer::Clock;
using namespace std::chrono_literals;

constexpr auto kQuiet = FramerSettings{}.quietTime;
constexpr auto kRest = FramerSettings{}.restTime;

struct RecordingFramer {
  explicit RecordingFramer(qsizetype maxHeld = PacketFramer::kDefaultMaxHeld)
      : framer([this](QStringView packet) { onPacket(packet); }, {.maxHeld = maxHeld}) {}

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
  // An arrival `after` the one before.
  void arrive(QStringView text, std::chrono::milliseconds after = 0ms) {
    now += after;
    framer.feed(text, now);
  }
  // Time passes, and the owner wakes the framer as its timer would.
  void wait(std::chrono::milliseconds duration) {
    now += duration;
    framer.expire(now);
  }
  // Longer than any wait: nothing stays held.
  void waitOut() { wait(kRest + 1h); }

  RecordingSender sender;
  RecordingReceiver receiver;
  Outcome out;
  std::function<void(QStringView)> hook;  // runs inside the handler, after dispatch
  Clock::time_point now{};
  PacketFramer framer;
};

// Feeds `stream` cut at the given positions (ascending), each cut followed by
// `gap` in which the framer is woken, then waits everything out.
Outcome feedInPieces(const QString& stream, const std::vector<qsizetype>& cuts,
                     std::chrono::milliseconds gap = 0ms) {
  RecordingFramer r;
  qsizetype at = 0;
  for (qsizetype cut : cuts) {
    r.arrive(QStringView(stream).sliced(at, cut - at));
    if (gap > 0ms) r.wait(gap);
    at = cut;
  }
  r.arrive(QStringView(stream).sliced(at));
  r.waitOut();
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
    expectHandledWhole(out, what);
  }
  void expectHandledWhole(const Outcome& out, const std::string& what) const {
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

// A late segment: the stream cut at every character, the rest coming long
// after the quiet time (a retransmission). Pieces that only lack their unread
// last field, or belong to a kind nobody reads, may go before their rest; every
// packet a branch reads is still handled once, whole and in order.
TEST_F(MixedStream, EveryPacketHandledWholeWhenTheRestComesLate) {
  for (auto gap : {kQuiet * 4, kQuiet * 15, kRest - 1ms}) {
    for (qsizetype cut = 1; cut < stream.size(); ++cut) {
      expectHandledWhole(feedInPieces(stream, {cut}, gap),
                         "cut at " + std::to_string(cut) + ", rest after " + std::to_string(gap.count()) + " ms");
    }
  }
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
    r.arrive(QStringView(stream).sliced(at, 1));
    if (ends.count(at + 1)) ++complete;
    ASSERT_EQ(r.out.pieces.size(), complete) << "after character " << at;
    EXPECT_EQ(r.framer.holdsPartialPacket(), ends.count(at + 1) == 0) << "after character " << at;
  }
  EXPECT_EQ(r.out.pieces, packets);
}

// How long a piece that nothing has ended waits before it goes as it stands.
struct WaitCase {
  const char* name;
  QString piece;  // follows a complete packet
  std::chrono::milliseconds wait;
  bool peerLeavesOffSeparators = false;
};

TEST(PacketFramer, HeldPieceWaitsByWhatItLacks) {
  const QString roomMessage = MakeRoomMessagePacket("bob", "hello", "Lobby");
  const QString noFinal = packetOf({u"CHT", u"30", u"K9", u"99", u"23", u"02", u"bob", u"05", u"hi", u"Lobby"}, false);
  const QString probe = packetOf({u"CHT", u"30", u"\u00E1", u"", u"84"});
  const WaitCase cases[] = {
      {"cut inside a message's text", roomMessage.first(roomMessage.indexOf(u"hello") + 2), kRest},
      {"cut inside the key", QStringLiteral("CHT\u00A5\u20AC30\u00A5\u20ACK9\u00A5\u20AC99\u00A5\u20AC2"), kRest},
      {"cut inside a separator", QStringLiteral("CHT\u00A5\u20AC30\u00A5\u20ACK9\u00A5"), kRest},
      {"cut inside the header", QStringLiteral("CHT\u00A5\u20AC3"), kRest},
      {"last field read without its separator", noFinal, kRest},
      {"a probe without its final separator", probe.chopped(2), kRest},
      {"last field read without its separator, from a peer that leaves it off", noFinal, kQuiet, true},
      {"a kind nobody reads", packetOf({u"CHT", u"30", u"ZZ", u"", u"99", u"x"}), kQuiet},
      {"a key no kind begins with", QStringLiteral("CHT\u00A5\u20AC30\u00A5\u20ACZZ\u00A5\u20AC"), kQuiet},
      {"an unread last field unfinished", MakeTypingPacket("bob", "ann").chopped(3), kQuiet},
      {"an extra field unfinished", probe + QStringLiteral("x\u00A5\u20ACy"), kQuiet},
  };
  const QString first = MakeTypingPacket("bob", "ann");
  const QString leftOff = packetOf({u"CHT", u"30", u"9D", u"", u"15", u"", u"ann", u"Lobby"}, false);
  for (const WaitCase& c : cases) {
    RecordingFramer r;
    QStringList expected = {first};
    if (c.peerLeavesOffSeparators) {
      r.arrive(leftOff);
      r.arrive(first);  // begins with the header: ends the packet before it, which lacked its separator
      expected.prepend(leftOff);
      ASSERT_FALSE(r.framer.peerEndsPackets()) << c.name;
    } else {
      r.arrive(first);
    }
    r.arrive(c.piece, 5ms);
    EXPECT_EQ(r.out.pieces, expected) << c.name;
    EXPECT_EQ(r.framer.deadline(), r.now + c.wait) << c.name;
    r.wait(c.wait - 1ms);
    EXPECT_EQ(r.out.pieces, expected) << c.name << ": went early";
    r.wait(1ms);
    EXPECT_EQ(r.out.pieces, expected << c.piece) << c.name << ": not gone at its time";
    EXPECT_FALSE(r.framer.deadline()) << c.name;
  }
}

TEST(PacketFramer, WaitCountsFromTheLastArrival) {
  RecordingFramer r;
  const QString piece = QStringLiteral("CHT\u00A5\u20AC30\u00A5\u20ACZZ\u00A5\u20AC");
  r.arrive(piece);
  r.arrive(u"1", kQuiet - 10ms);
  r.wait(10ms);  // the timer armed by the first arrival
  EXPECT_TRUE(r.out.pieces.isEmpty());
  r.wait(kQuiet - 10ms);
  EXPECT_EQ(r.out.pieces, QStringList{piece + u'1'});
}

// Evidence at arrival boundaries: what a peer that leaves off its final
// separators sends, one packet an arrival, and extra fields. (A piece still
// short of fields is not ended by an arrival that begins like a header: see
// the message "CHT" in room "30" in MixedStream.)
TEST(PacketFramer, ArrivalBoundariesEndPackets) {
  const QString joined = packetOf({u"CHT", u"30", u"9D", u"", u"15", u"", u"ann", u"Lobby"}, false);
  const QString first = packetOf({u"CHT", u"30", u"K9", u"99", u"23", u"02", u"bob", u"05", u"one", u"Lobby"}, false);
  const QString second = packetOf({u"CHT", u"30", u"K9", u"99", u"23", u"02", u"bob", u"05", u"two", u"Lobby"}, false);
  RecordingFramer r;
  r.arrive(joined);
  r.arrive(first, 20ms);
  r.arrive(second, 20ms);
  EXPECT_EQ(r.out.pieces, (QStringList{joined, first}));
  r.wait(kQuiet);  // the peer has shown it leaves the separator off
  EXPECT_EQ(r.receiver.calls,
            (QStringList{"userJoined(ann|Lobby)", "roomMessage(bob|one|Lobby)", "roomMessage(bob|two|Lobby)"}));

  // Extra fields, ending on a separator: handled at once.
  RecordingFramer probe;
  probe.arrive(packetOf({u"CHT", u"30", u"\u00E1", u"", u"84", u"x", u"y"}));
  EXPECT_EQ(probe.sender.sent, QStringList{MakeProbeReply()});
  EXPECT_FALSE(probe.framer.holdsPartialPacket());
}

// A peer that leaves its final separators off: the next packet follows the
// last field directly, so TCP may cut it anywhere in its header or key, with
// the first part joining the last field of the packet before, or join the
// two whole. Each is still handled once and whole, wherever the cut falls.
TEST(PacketFramer, ACutInsideTheNextHeaderSplitsNothingFromAPeerThatLeavesSeparatorsOff) {
  const auto leftOff = [](const QString& packet) { return packet.chopped(FieldSeparator.size()); };
  const QString joined = leftOff(packetOf({u"CHT", u"30", u"9D", u"", u"15", u"", u"ann", u"Lobby"}));
  const QString typing = leftOff(MakeTypingPacket("bob", "ann"));
  const QString privateMessage = leftOff(MakePrivateMessagePacket("bob", "ann", "psst"));
  const struct {
    const char* name;
    QString first, second;
  } cases[] = {
      {"two room messages", leftOff(MakeRoomMessagePacket("bob", "one", "Lobby")),
       leftOff(MakeRoomMessagePacket("bob", "two", "Lobby"))},
      {"a room whose name ends like a header", leftOff(MakeRoomMessagePacket("bob", "one", "RoomCHT")),
       leftOff(MakeRoomMessagePacket("bob", "two", "Lobby"))},
      {"a private message, then a typing notice", privateMessage, typing},
      {"a typing notice (its last field unread), then a user joining", typing, joined},
      {"a user joining, then a private message", joined, privateMessage},
  };
  for (const auto& c : cases) {
    RecordingFramer direct;
    for (const QString& p : {joined, c.first, c.second}) direct.onPacket(p);
    const QStringList expectedCalls = direct.outcome().calls;
    // Every cut from the second packet's start to the end of its key (the
    // separator after field 4, the fifth), and none: the two in one arrival.
    qsizetype keyEnd = 0;
    for (int n = 0; n < 5; ++n) keyEnd = indexOfFieldSeparator(c.second, keyEnd) + FieldSeparator.size();
    std::vector<qsizetype> cuts(keyEnd + 1);
    std::iota(cuts.begin(), cuts.end(), 0);
    cuts.push_back(c.second.size());
    for (const qsizetype cut : cuts) {
      SCOPED_TRACE(::testing::Message() << c.name << ", second packet cut after " << cut);
      RecordingFramer r;
      r.arrive(joined);
      // Begins with the header: ends the user joining, which lacked only its
      // final separator, so the peer has shown that it leaves them off.
      r.arrive(c.first + c.second.first(cut), 20ms);
      ASSERT_FALSE(r.framer.peerEndsPackets());
      if (cut < c.second.size()) r.arrive(QStringView(c.second).sliced(cut), 30ms);
      r.wait(kQuiet);
      EXPECT_EQ(r.out.pieces, (QStringList{joined, c.first, c.second}));
      EXPECT_EQ(r.receiver.calls, expectedCalls);
      EXPECT_FALSE(r.framer.holdsPartialPacket());
    }
  }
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
    r.arrive(big);
    EXPECT_EQ(r.out.pieces.size(), 3);
    expectBoundKept(r.out.pieces, PacketFramer::kDefaultMaxHeld, big);
  }
  {
    RecordingFramer r;
    for (qsizetype at = 0; at < big.size(); at += 4000) r.arrive(QStringView(big).sliced(at, std::min<qsizetype>(4000, big.size() - at)));
    r.waitOut();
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
    r.arrive(QStringView(text).sliced(at, n));
    at += n;
  }
  r.waitOut();
  expectBoundKept(r.out.pieces, maxHeld, text);
}

TEST(PacketFramer, ResetDropsWhatIsHeld) {
  RecordingFramer r;
  r.arrive(QStringLiteral("CHT\u00A5\u20AC30\u00A5\u20ACK9\u00A5\u20AC99"));
  r.framer.reset();
  EXPECT_FALSE(r.framer.holdsPartialPacket());
  const QString whole = MakeTypingPacket("bob", "ann");
  r.arrive(whole);
  r.waitOut();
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
  onFirstPacket([&] { r.arrive(c); });
  r.arrive(a + b);
  EXPECT_EQ(r.out.pieces, (QStringList{a, b, c}));
}

// A timer that fires inside a handler (a send lets events run) while the
// arrival is still being drained cuts nothing: the tail came after it was armed.
TEST_F(ReentrantFramer, ExpireInsideAHandlerCutsNothing) {
  r.arrive(partial);
  r.hook = [&](QStringView packet) {
    if (packet == a) r.wait(kRest * 2);
  };
  r.arrive(a + b + partial, kQuiet - 1ms);
  EXPECT_EQ(r.out.pieces, (QStringList{partial, a, b}));
  EXPECT_EQ(r.framer.deadline(), r.now - kRest * 2 + kQuiet);
  r.arrive(u"\u00A5\u20AC99\u00A5\u20ACx\u00A5\u20AC");
  r.waitOut();
  EXPECT_EQ(r.out.pieces.last(), partial + QStringLiteral("\u00A5\u20AC99\u00A5\u20ACx\u00A5\u20AC"));
}

// Arrivals queued while a handler runs keep their boundaries as evidence.
TEST_F(ReentrantFramer, QueuedArrivalsKeepTheirBoundaries) {
  const QString probe = packetOf({u"CHT", u"30", u"\u00E1", u"", u"84", u"x"});
  onFirstPacket([&] {
    r.arrive(partial);
    r.arrive(probe);  // ends the partial piece; ends on a separator, so goes at once
    r.arrive(c);
  });
  r.arrive(a);
  EXPECT_EQ(r.out.pieces, (QStringList{a, partial, probe, c}));
  EXPECT_EQ(r.sender.sent, QStringList{MakeProbeReply()});
}

TEST_F(ReentrantFramer, ResetInsideAHandlerDropsTheRestButKeepsLaterFeeds) {
  onFirstPacket([&] {
    r.framer.reset();
    r.arrive(c);
  });
  r.arrive(a + b + partial);
  r.waitOut();
  EXPECT_EQ(r.out.pieces, (QStringList{a, c}));
}

TEST_F(ReentrantFramer, PacketStaysReadableWhileItsHandlerFeedsMuch) {
  const qsizetype copies = (2 << 20) / c.size();  // more than the bound
  const QString many = c.repeated(copies);
  r.hook = [&](QStringView packet) {
    if (r.out.pieces.size() != 1) return;
    const QString before = packet.toString();
    r.arrive(many);
    r.arrive(packet);  // the packet's own text, fed back
    EXPECT_EQ(packet, before);
  };
  r.arrive(a + b);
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
    local.arrive(*arrival);
    EXPECT_EQ(local.out.pieces, (QStringList{a, b, c})) << "bound " << maxHeld;
  }
}

}  // namespace
}  // namespace yarnek
