// Framing and dispatching a realistic server stream: mostly room messages,
// with user lists, joins, leaves, private messages, typing notices and
// probes, arriving in pieces of 1-4 KiB as TCP delivers them.

#include "allocation_counter.h"

#include "protocol/dispatcher.h"
#include "protocol/packet_framer.h"
#include "protocol/packets.h"
#include "protocol/windows1252.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <random>
#include <vector>

namespace yarnek {
namespace {

constexpr int kPackets = 20000;

struct Stream {
  QByteArray bytes;
  std::vector<QByteArrayView> arrivals;  // into bytes
  std::vector<QString> decodedArrivals;
};

const Stream& realisticStream() {
  static const Stream stream = [] {
    std::mt19937 rng(5106);
    const QStringList nicks = {"ann", "Bob", "carol_77", "D\u00E9sir\u00E9e", "eve", "frank", "GrumpyCat", "h"};
    const QString room = QStringLiteral("Lobby");
    const auto pick = [&](const QStringList& list) { return list[rng() % list.size()]; };
    const auto text = [&] {
      static const QString words = QStringLiteral(
          "hello there how is everyone doing today I just got back from the caf\u00E9 it cost 5 \u20AC lol "
          "anyone up for a game later tonight sure thing see you then");
      const qsizetype length = 10 + rng() % 110;
      const qsizetype from = rng() % (words.size() - length);
      return words.sliced(from, length);
    };

    QString all;
    for (int i = 0; i < kPackets; ++i) {
      const unsigned roll = rng() % 100;
      if (roll < 80) {
        all += MakeRoomMessagePacket(pick(nicks), text(), room);
      } else if (roll < 84) {
        all += JoinFields({u"CHT", u"30", u"1F", u"01", u"11", u"", nicks.join(u'/') + u'/'});
      } else if (roll < 88) {
        all += JoinFields({u"CHT", u"30", u"9D", u"02", u"15", u"", pick(nicks), room});
      } else if (roll < 92) {
        all += MakeLeaveRoomPacket(pick(nicks), room);
      } else if (roll < 96) {
        all += MakePrivateMessagePacket(pick(nicks), QStringLiteral("ann"), text());
      } else if (roll < 99) {
        all += MakeTypingPacket(pick(nicks), QStringLiteral("ann"));
      } else {
        all += JoinFields({u"CHT", u"30", u"\u00E1", u"00", u"84"});
      }
    }
    Stream s;
    s.bytes = encodeWindows1252(all);
    std::uniform_int_distribution<qsizetype> size(1024, 4096);
    for (qsizetype at = 0; at < s.bytes.size();) {
      const qsizetype n = qMin(size(rng), s.bytes.size() - at);
      s.arrivals.push_back(QByteArrayView(s.bytes).sliced(at, n));
      s.decodedArrivals.push_back(decodeWindows1252(s.arrivals.back()));
      at += n;
    }
    return s;
  }();
  return stream;
}

class CountingReceiver : public PacketReceiver {
 public:
  void roomListArrived(QStringView a) override { seen += a.size(); }
  void userListArrived(QStringView a) override { seen += a.size(); }
  void roomMessageArrived(QStringView a, QStringView b, QStringView c) override { seen += a.size() + b.size() + c.size(); }
  void userJoinedArrived(QStringView a, QStringView b) override { seen += a.size() + b.size(); }
  void leaveRoomArrived(QStringView a, QStringView b) override { seen += a.size() + b.size(); }
  void privateMessageArrived(QStringView a, QStringView b) override { seen += a.size() + b.size(); }
  void typingNoticeArrived(QStringView a) override { seen += a.size(); }
  qsizetype seen = 0;
};

class CountingSender : public PacketSender {
 public:
  bool SendToServer(const QString& packet) override {
    sent += packet.size();
    return true;
  }
  qsizetype sent = 0;
};

// The framer's clock matters only between arrivals far apart; these come at once.
constexpr PacketFramer::Clock::time_point kArrivedAt{};

// Runs `feedAll` once to warm up, then per iteration; reports packets per
// second, time per packet and heap allocations per packet.
template <typename FeedAll>
void measure(benchmark::State& state, FeedAll feedAll, std::int64_t& packets) {
  feedAll();
  if (packets != kPackets) state.SkipWithError("the framer did not find every packet");
  packets = 0;
  const std::size_t before = bench::allocationCount();
  for (auto _ : state) feedAll();
  const std::size_t allocations = bench::allocationCount() - before;
  state.SetItemsProcessed(packets);
  state.counters["allocs_per_packet"] = double(allocations) / double(packets);
  state.counters["time_per_packet"] = benchmark::Counter(double(packets), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A framer that counts each packet and hands it to HandlePacket, as the client does.
struct DispatchingFramer {
  CountingReceiver receiver;
  CountingSender sender;
  std::int64_t packets = 0;
  PacketFramer framer{[this](QStringView packet) {
    ++packets;
    HandlePacket(packet, sender, receiver);
  }};
};

// Text arrivals (decoded by the socket layer) through the framer and HandlePacket.
void BM_FrameAndDispatch(benchmark::State& state) {
  const Stream& stream = realisticStream();
  DispatchingFramer d;
  auto& [receiver, sender, packets, framer] = d;
  measure(state, [&] {
    for (const QString& arrival : stream.decodedArrivals) framer.feed(arrival, kArrivedAt);
  }, packets);
  benchmark::DoNotOptimize(receiver.seen);
  benchmark::DoNotOptimize(sender.sent);
}
BENCHMARK(BM_FrameAndDispatch);

// The same from the wire bytes, decoding each arrival into one reused text.
void BM_DecodeFrameAndDispatch(benchmark::State& state) {
  const Stream& stream = realisticStream();
  DispatchingFramer d;
  auto& [receiver, sender, packets, framer] = d;
  QString text;
  measure(state, [&] {
    for (QByteArrayView arrival : stream.arrivals) {
      text.resize(0);  // keeps the capacity
      appendDecodedWindows1252(arrival, text);
      framer.feed(text, kArrivedAt);
    }
  }, packets);
  benchmark::DoNotOptimize(receiver.seen);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * stream.bytes.size());
}
BENCHMARK(BM_DecodeFrameAndDispatch);

// HandlePacket alone on whole packets: split, key and branch selection.
void BM_HandlePacket(benchmark::State& state) {
  const Stream& stream = realisticStream();
  std::vector<QString> packets;
  PacketFramer framer([&](QStringView packet) { packets.push_back(packet.toString()); });
  for (const QString& arrival : stream.decodedArrivals) framer.feed(arrival, kArrivedAt);
  CountingReceiver receiver;
  CountingSender sender;
  std::int64_t handled = 0;
  measure(state, [&] {
    for (const QString& packet : packets) HandlePacket(packet, sender, receiver);
    handled += std::int64_t(packets.size());
  }, handled);
  benchmark::DoNotOptimize(receiver.seen);
}
BENCHMARK(BM_HandlePacket);

}  // namespace
}  // namespace yarnek

BENCHMARK_MAIN();
