// Readers slower than a burst: one that keeps taking what it is sent is
// alive, however far behind, and is not dropped for a probe that waits
// behind that output; one that takes so little that it would hold the room's
// talkers paused for good is dropped once it has held one for the bound,
// and the talker goes on with nothing lost for the others.

#include "numbered_messages.h"
#include "server_fixture.h"

namespace yarnek::test {
namespace {

using namespace std::chrono_literals;

using SlowReadersTest = ServerTest;

TEST_F(SlowReadersTest, ReadersThatKeepReadingAreKeptAndGetEverything) {
  // Probes far more often than a slow reader gets through what waits for it.
  server::ServerOptions options = defaultOptions();
  options.probeInterval = 50ms;
  options.probeTimeout = 300ms;
  startServer(options);
  // More than the kernel buffers for each reader, so the rest waits in the server.
  constexpr int kReaders = 3;
  constexpr int kMessages = 2000;
  constexpr qsizetype kSize = 4000;
  std::vector<ChatTestClient*> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.push_back(&inRoom(QStringLiteral("reader%1").arg(r), QStringLiteral("Lobby")));
  }
  ChatTestClient& sender = inRoom(QStringLiteral("burst"), QStringLiteral("Lobby"));
  std::vector<NumberedMessageReader> checks;
  for (ChatTestClient* reader : readers) {
    checks.emplace_back(*reader, QStringLiteral("burst"), QStringLiteral("Lobby"), kSize);
    reader->readSlowly(32 * 1024, 10ms);  // at most 3 MB a second
  }

  for (int i = 0; i < kMessages; ++i) sender.say(numberedMessage(i, kSize), QStringLiteral("Lobby"));
  EXPECT_TRUE(waitUntilAllRead(checks, kMessages, 120s));
  for (int r = 0; r < kReaders; ++r) {
    EXPECT_EQ(checks[r].received(), kMessages) << "reader " << r;
    EXPECT_EQ(checks[r].firstWrong(), QString()) << "reader " << r;
  }
  EXPECT_TRUE(log_.filter(QStringLiteral("closed")).isEmpty()) << log_.join(u'\n').toStdString();
  EXPECT_GT(server_->outgoingStats().pauses, 0) << "the burst never outran the readers";
  EXPECT_EQ(server_->sessionCount(), kReaders + 1);
}

TEST_F(SlowReadersTest, ATricklingReaderIsDroppedPastTheBoundAndTheTalkerGoesOn) {
  // Probes only every ten minutes: so little read at a time, the trickle's
  // kernel takes its bytes too rarely for it to pass a short probe.
  server::ServerOptions options = defaultOptions();
  options.limits.maxPauseTime = 500ms;
  // Shorter than the pause: a piece of a message the talker's last read cut
  // must wait for its rest however long the talker is not read.
  options.limits.restTime = 200ms;
  startServer(options);
  ChatTestClient& alice = inRoom(QStringLiteral("alice"), QStringLiteral("Lobby"));
  ChatTestClient& talker = inRoom(QStringLiteral("talker"), QStringLiteral("Lobby"));
  ChatTestClient& trickle = inRoom(QStringLiteral("trickle"), QStringLiteral("Lobby"));
  NumberedMessageReader check(alice, QStringLiteral("talker"), QStringLiteral("Lobby"), 64 * 1024);
  trickle.readSlowly(1024, 100ms);  // 10 KB a second

  // Far more than the kernel buffers for the trickle and the talker's bound together.
  constexpr int kMessages = 160;
  for (int i = 0; i < kMessages; ++i) talker.say(numberedMessage(i, 64 * 1024), QStringLiteral("Lobby"));
  // The trickle itself sees its end only once it has read what its kernel holds.
  EXPECT_TRUE(waitUntil([this] { return !log_.filter(QStringLiteral("closed")).isEmpty(); }, 60s));
  EXPECT_EQ(log_.filter(QStringLiteral("closed")),
            QStringList{QStringLiteral("#3 closed: too slow to take what the room sends (held #2 up for 0.5 s)")});
  EXPECT_TRUE(talker.waitFor(QStringLiteral("LeaveRoom trickle|Lobby")));

  EXPECT_TRUE(waitUntil([&] { return check.readUpTo(kMessages); }, 60s));
  EXPECT_EQ(check.received(), kMessages);
  EXPECT_EQ(check.firstWrong(), QString());
  EXPECT_TRUE(talker.isConnected());
  const server::OutgoingStats& stats = server_->outgoingStats();
  EXPECT_GE(stats.pauses, 1) << "the talker was never slowed down";
  EXPECT_TRUE(waitUntil([&] { return stats.queuedBytes == 0; }));
  EXPECT_EQ(stats.resumes, stats.pauses);
}

}  // namespace
}  // namespace yarnek::test
