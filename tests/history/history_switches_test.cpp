// What the user chose to keep: the switch for everything and each
// conversation's, which hold from the moment they are turned, how long lines
// are kept, and the small file that remembers the choice.

#include "chat/line_keeper.h"
#include "client_fixture.h"
#include "history/history_settings.h"
#include "history_fixture.h"
#include "wait_until.h"

#include <QFile>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace yarnek::test {
namespace {

using namespace std::chrono_literals;
using history::Conversation;
using history::HistorySettings;
using history::Retention;

const QString kServer = QStringLiteral("Enter Server IP here");  // the login window's design text
const Conversation kLobbyOnTheDesignServer = Conversation::room(kServer, QStringLiteral("Lobby"));
const Conversation kBobOnTheDesignServer = Conversation::peer(kServer, QStringLiteral("Bob"));

class Switches : public HistoryFixture, protected LoggedInClient {
 protected:
  Switches() {
    client.keepHistoryAs(&settings);
    client.keepHistoryIn(&open());
    join("Lobby");
  }
  ~Switches() override {
    client.keepHistoryIn(nullptr);
    client.keepHistoryAs(nullptr);
  }

  // One line in the room and one in the conversation with Bob.
  void linesArrive(const char* text) {
    socket.arrive(roomMessagePacket("Ann", text, "Lobby"));
    socket.arrive(privateMessagePacket("Bob", "me", text));
  }
  // The texts kept of the conversation, oldest first.
  QStringList kept(const Conversation& conversation) {
    QStringList out;
    for (const history::KeptLine& line : everyLine(conversation, 100)) out << line.text;
    return out;
  }

  HistorySettings settings;
};

struct SwitchCase {
  const char* name;
  std::function<void(HistorySettings&)> turn;
  QStringList lobby;
  QStringList bob;
};

class HistorySwitches : public Switches, public ::testing::WithParamInterface<SwitchCase> {};

// Every switch is turned back on before a last line, which is kept: once it
// is in the file, so is everything shown before it that was to be kept.
TEST_P(HistorySwitches, HoldFromTheMomentTheyAreTurned) {
  linesArrive("before");
  GetParam().turn(settings);
  linesArrive("after");
  settings.setKeeping(true);
  settings.setKeeping(kLobbyOnTheDesignServer, true);
  settings.setKeeping(kBobOnTheDesignServer, true);
  socket.arrive(roomMessagePacket("Ann", "marker", "Lobby"));
  ASSERT_TRUE(waitUntil([&] { return storedLines() == GetParam().lobby.size() + GetParam().bob.size() + 1; }));
  EXPECT_EQ(kept(kLobbyOnTheDesignServer), GetParam().lobby + QStringList({"Ann: marker"}));
  EXPECT_EQ(kept(kBobOnTheDesignServer), GetParam().bob);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistorySwitches,
    ::testing::Values(
        SwitchCase{"NoneTurned", [](HistorySettings&) {}, {"Ann: before", "Ann: after"}, {"Bob: before", "Bob: after"}},
        SwitchCase{"EverythingOff", [](HistorySettings& s) { s.setKeeping(false); }, {"Ann: before"}, {"Bob: before"}},
        SwitchCase{"TheRoomOff", [](HistorySettings& s) { s.setKeeping(kLobbyOnTheDesignServer, false); }, {"Ann: before"},
                   {"Bob: before", "Bob: after"}},
        SwitchCase{"TheConversationOffInAnyCase",
                   [](HistorySettings& s) { s.setKeeping(Conversation::peer(kServer.toUpper(), "BOB"), false); },
                   {"Ann: before", "Ann: after"}, {"Bob: before"}},
        SwitchCase{"TheRoomOfTheNameOnAnotherServerOff",
                   [](HistorySettings& s) { s.setKeeping(Conversation::room("other.example", "Lobby"), false); },
                   {"Ann: before", "Ann: after"}, {"Bob: before", "Bob: after"}},
        SwitchCase{"EverythingOnButTheRoomOff",
                   [](HistorySettings& s) {
                     s.setKeeping(kLobbyOnTheDesignServer, false);
                     s.setKeeping(false);
                     s.setKeeping(true);
                   },
                   {"Ann: before"}, {"Bob: before", "Bob: after"}}),
    [](const auto& info) { return std::string(info.param.name); });

std::int64_t msOf(std::chrono::system_clock::time_point at) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

using HistoryRetention = HistoryFixture;

TEST_F(HistoryRetention, LinesOlderThanTheUserKeepsGoAtStartAndOnceADay) {
  fake::FakeToolkit toolkit;
  LineKeeper keeper(toolkit);
  HistorySettings settings;
  settings.setRetention(Retention::Week);
  const std::int64_t now = msOf(toolkit.wallClock);
  constexpr std::int64_t kDay = 24 * 60 * 60 * 1000;
  open();
  for (const std::int64_t age : {8 * kDay, 7 * kDay + 1, 7 * kDay - 1, 6 * kDay, std::int64_t{0}}) {
    history::KeptLine line = keptLine(kLobbyOnTheDesignServer, 1);
    line.shownAt = now - age;
    store().append(line);
  }
  keeper.setSettings(&settings);
  keeper.setStore(&store());
  ASSERT_TRUE(waitUntil([&] { return storedLines() == 3; }));

  toolkit.wallClock += 24h * 6;  // the line six days old is a week and more old now, the one just kept not
  toolkit.advanceClock(24h);
  ASSERT_TRUE(waitUntil([&] { return storedLines() == 1; }));
  EXPECT_EQ(everyLine(kLobbyOnTheDesignServer, 10).front().shownAt, now);
  keeper.setStore(nullptr);
}

TEST(HistoryRetentionPeriods, AreAWeekAMonthAYearOrForEver) {
  constexpr std::int64_t kNow = 1'800'000'000'000;
  constexpr std::int64_t kDay = 24 * 60 * 60 * 1000;
  EXPECT_EQ(history::retentionCutoff(Retention::Forever, kNow), std::nullopt);
  EXPECT_EQ(history::retentionCutoff(Retention::Week, kNow), kNow - 7 * kDay);
  EXPECT_EQ(history::retentionCutoff(Retention::Month, kNow), kNow - 30 * kDay);
  EXPECT_EQ(history::retentionCutoff(Retention::Year, kNow), kNow - 365 * kDay);
}

class HistorySettingsFile : public ::testing::Test {
 protected:
  QString path() const { return dir.path() + QStringLiteral("/data/") + QStringLiteral("History Settings.txt"); }
  QTemporaryDir dir;
};

TEST_F(HistorySettingsFile, RemembersEverySwitchAndThePeriodInAFileTheUsersAlone) {
  // A room's name is the server's: spaces, line breaks and signs included.
  const Conversation odd = Conversation::room("chat.example", QStringLiteral("a b\nc%d\u00E9"));
  {
    HistorySettings settings(path());
    EXPECT_TRUE(settings.keeping());
    settings.setKeeping(false);
    settings.setKeeping(odd, false);
    settings.setKeeping(kBobOnTheDesignServer, false);
    settings.setKeeping(kBobOnTheDesignServer, true);
    settings.setRetention(Retention::Month);
    EXPECT_TRUE(settings.saved());
  }
  EXPECT_EQ(HistorySettings::filePath(dir.path() + "/data"), path());
  struct stat status {};
  ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  const HistorySettings read(path());
  EXPECT_FALSE(read.keeping());
  EXPECT_TRUE(read.isSwitchedOff(odd));
  EXPECT_FALSE(read.isSwitchedOff(kBobOnTheDesignServer));
  EXPECT_FALSE(read.isSwitchedOff(Conversation::room("chat.example", "a b")));
  EXPECT_EQ(read.retention(), Retention::Month);
}

TEST_F(HistorySettingsFile, AMissingOrStrangeFileKeepsEverythingForEver) {
  for (const QByteArray& text : {QByteArray(), QByteArray("keep maybe\nkeep-for decade\noff room x\n\x01\xff")}) {
    HistorySettings settings;
    settings.readText(text);
    EXPECT_TRUE(settings.keeps(kLobbyOnTheDesignServer)) << text.toStdString();
    EXPECT_EQ(settings.retention(), Retention::Forever) << text.toStdString();
  }
  const HistorySettings missing(path());
  EXPECT_TRUE(missing.keeps(kLobbyOnTheDesignServer));
}

}  // namespace
}  // namespace yarnek::test
