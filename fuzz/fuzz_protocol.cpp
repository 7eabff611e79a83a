// Arbitrary server bytes through the codec, the framer and the dispatcher.
//
// Input: two control bytes, then the bytes as they come off the socket.
//   control[0]: bits 0-5 the largest arrival size - 1; bit 6 a small bound
//               for the framer; bit 7 handlers feed the next arrival from
//               inside (as when a send lets events run).
//   control[1]: seeds the arrival sizes (and the small bound).

#include "protocol/dispatcher.h"
#include "protocol/packet_framer.h"
#include "protocol/packets.h"
#include "protocol/windows1252.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

#define FUZZ_CHECK(cond)                                                    \
  do {                                                                      \
    if (!(cond)) {                                                          \
      std::fprintf(stderr, "check failed: %s (line %d)\n", #cond, __LINE__); \
      std::abort();                                                         \
    }                                                                       \
  } while (0)

// Reads every character of every view it is handed, so the sanitizers see
// any view that points outside live memory.
class TouchingReceiver : public yarnek::PacketReceiver {
 public:
  void roomListArrived(QStringView a) override { touch(a); }
  void userListArrived(QStringView a) override { touch(a); }
  void roomMessageArrived(QStringView a, QStringView b, QStringView c) override { touch(a), touch(b), touch(c); }
  void userJoinedArrived(QStringView a, QStringView b) override { touch(a), touch(b); }
  void leaveRoomArrived(QStringView a, QStringView b) override { touch(a), touch(b); }
  void privateMessageArrived(QStringView a, QStringView b) override { touch(a), touch(b); }
  void typingNoticeArrived(QStringView a) override { touch(a); }

  std::uint32_t sum = 0;

 private:
  void touch(QStringView text) {
    for (QChar c : text) sum = sum * 31 + c.unicode();
  }
};

class CheckingSender : public yarnek::PacketSender {
 public:
  bool SendToServer(const QString& packet) override {
    FUZZ_CHECK(packet == yarnek::MakeProbeReply());
    ++replies;
    return true;
  }
  int replies = 0;
};

void checkCodec(QByteArrayView bytes) {
  const QString text = yarnek::decodeWindows1252(bytes);
  FUZZ_CHECK(text.size() == bytes.size());
  FUZZ_CHECK(yarnek::encodeWindows1252(text) == bytes);
  FUZZ_CHECK(yarnek::isWindows1252Encodable(text));

  // The same bytes read as UTF-16 text: one byte per character, a surrogate
  // pair being one character; encodable text survives the round trip.
  QString utf16(bytes.size() / 2, Qt::Uninitialized);
  for (qsizetype i = 0; i < utf16.size(); ++i) {
    utf16[i] = QChar(char16_t(std::uint8_t(bytes[2 * i]) | std::uint8_t(bytes[2 * i + 1]) << 8));
  }
  const QByteArray encoded = yarnek::encodeWindows1252(utf16);
  qsizetype characters = 0;
  for (qsizetype i = 0; i < utf16.size(); ++i, ++characters) {
    if (utf16[i].isHighSurrogate() && i + 1 < utf16.size() && utf16[i + 1].isLowSurrogate()) ++i;
  }
  FUZZ_CHECK(encoded.size() == characters);
  if (yarnek::isWindows1252Encodable(utf16)) FUZZ_CHECK(yarnek::windows1252RoundTrip(utf16) == utf16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t mode = data[0];
  std::uint32_t rng = data[1] * 2654435761u + 1;
  const QByteArrayView bytes(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

  checkCodec(bytes);

  const auto next = [&rng] {
    rng = rng * 1664525u + 1013904223u;
    return rng >> 8;
  };
  const qsizetype largestArrival = (mode & 0x3F) + 1;
  const qsizetype maxHeld = (mode & 0x40) ? 16 + qsizetype(next() % 64) : yarnek::PacketFramer::kDefaultMaxHeld;
  const bool feedFromHandlers = mode & 0x80;

  // Arrivals decoded one at a time, as the socket layer does.
  std::vector<QString> arrivals;
  QString stream;
  for (qsizetype at = 0; at < bytes.size();) {
    const qsizetype n = qMin(bytes.size() - at, 1 + qsizetype(next() % largestArrival));
    arrivals.push_back(yarnek::decodeWindows1252(bytes.sliced(at, n)));
    stream += arrivals.back();
    at += n;
  }

  TouchingReceiver receiver;
  CheckingSender sender;
  qsizetype dispatched = 0;
  size_t nextArrival = 0;
  // Arrivals come at once or after a gap; the framer is woken at random
  // moments, as a late or early timer would.
  using Clock = yarnek::PacketFramer::Clock;
  Clock::time_point now{};
  const auto arrive = [&](yarnek::PacketFramer& framer) {
    now += std::chrono::milliseconds(next() % 3 == 0 ? next() % 12000 : next() % 30);
    framer.feed(arrivals[nextArrival++], now);
    if (next() % 4 == 0) framer.expire(now + std::chrono::milliseconds(next() % 12000));
  };
  yarnek::PacketFramer* framerPtr = nullptr;
  yarnek::PacketFramer framer(
      [&](QStringView packet) {
        FUZZ_CHECK(!packet.isEmpty());
        FUZZ_CHECK(packet.size() <= maxHeld);
        // In order, nothing lost or repeated: each piece is the next stretch of the stream.
        FUZZ_CHECK(dispatched + packet.size() <= stream.size());
        FUZZ_CHECK(packet == QStringView(stream).sliced(dispatched, packet.size()));
        dispatched += packet.size();
        yarnek::HandlePacket(packet, sender, receiver);
        if (feedFromHandlers && nextArrival < arrivals.size() && (next() & 1)) {
          arrive(*framerPtr);
        }
      },
      {.maxHeld = maxHeld});
  framerPtr = &framer;

  while (nextArrival < arrivals.size()) arrive(framer);
  framer.expire(now + std::chrono::hours(1));
  FUZZ_CHECK(!framer.holdsPartialPacket());
  FUZZ_CHECK(dispatched == stream.size());
  FUZZ_CHECK(stream.size() == bytes.size());
  return 0;
}
