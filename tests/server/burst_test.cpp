// A client that writes faster than its room reads is slowed down, not its
// readers dropped: every reader gets every message in order, those that were
// busy for a while too, and what the server holds for the burst stays near
// the bound one client may cause, not the burst times the room.

#include "numbered_messages.h"
#include "server_fixture.h"


namespace yarnek::test {
namespace {

using namespace std::chrono_literals;

struct Burst {
  const char* name;
  int readers;  // every other one is busy while the burst comes
  int messages;
  qsizetype messageSize;
};

void PrintTo(const Burst& burst, std::ostream* out) { *out << burst.name; }

class BurstTest : public ServerTest, public ::testing::WithParamInterface<Burst> {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    for (int r = 0; r < GetParam().readers; ++r) {
      readers_.push_back(&inRoom(QStringLiteral("reader%1").arg(r), QStringLiteral("Lobby")));
    }
    sender_ = &inRoom(QStringLiteral("burst"), QStringLiteral("Lobby"));
    // The sender joined last: once a reader hears of it, it has heard every join.
    for (ChatTestClient* reader : readers_) {
      EXPECT_TRUE(reader->waitFor(QStringLiteral("UserJoined burst|Lobby")));
      reader->take();
    }
  }

  std::vector<ChatTestClient*> readers_;
  ChatTestClient* sender_ = nullptr;
};

TEST_P(BurstTest, EveryReaderGetsEveryMessageInOrderAndTheServerHoldsLittle) {
  const Burst& burst = GetParam();
  for (int r = 1; r < burst.readers; r += 2) readers_[r]->stopReading();
  for (int i = 0; i < burst.messages; ++i) sender_->say(numberedMessage(i, burst.messageSize), QStringLiteral("Lobby"));
  const server::OutgoingStats& stats = server_->outgoingStats();
  EXPECT_TRUE(waitUntil([&] { return stats.pauses > 0; })) << "the sender was never slowed down";
  pumpEvents(150ms);  // the busy readers stay busy a while longer; what follows waits for every message
  for (int r = 1; r < burst.readers; r += 2) readers_[r]->resumeReading();

  std::vector<NumberedMessageReader> checks;
  for (ChatTestClient* reader : readers_) {
    checks.emplace_back(*reader, QStringLiteral("burst"), QStringLiteral("Lobby"), burst.messageSize);
  }
  const bool allArrived = waitUntilAllRead(checks, burst.messages, 120s);
  for (int r = 0; r < burst.readers; ++r) {
    EXPECT_EQ(checks[r].received(), burst.messages) << "reader " << r;
    EXPECT_EQ(checks[r].firstWrong(), QString()) << "reader " << r;
  }
  EXPECT_TRUE(allArrived);

  EXPECT_TRUE(log_.filter(QStringLiteral("closed")).isEmpty()) << log_.join(u'\n').toStdString();
  EXPECT_TRUE(sender_->isConnected());
  EXPECT_EQ(server_->sessionCount(), burst.readers + 1);

  // Past its bound the sender is no longer read and what it sent waits, so
  // beyond it only the message being routed still goes out to every reader.
  const server::SessionLimits limits = defaultOptions().limits;
  const qsizetype messageBytes = burst.messageSize + 64;  // text, names and separators
  EXPECT_LE(stats.peakQueuedBytes, limits.maxCausedBytes + burst.readers * messageBytes);
  EXPECT_EQ(stats.queuedBytes, 0);
  EXPECT_EQ(stats.pauses, stats.resumes);
  RecordProperty("peakQueuedBytes", std::to_string(stats.peakQueuedBytes));
  RecordProperty("pauses", std::to_string(stats.pauses));
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, BurstTest,
    ::testing::Values(Burst{"FourMegabytesToFifty", 50, 1000, 4000},
                      // More than the kernel buffers for a reader that is
                      // busy, so the rest has to wait in the server.
                      Burst{"SixteenMegabytesToEight", 8, 1000, 16000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yarnek::test
