// The store on a real file: every line kept in order, on disk while the store
// is still open, the file the user's alone and in WAL mode, pages, search and
// forgetting.

#include "history_fixture.h"
#include "ui/qt/storage/history_reader.h"
#include "ui/qt/storage/history_schema.h"
#include "wait_until.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <optional>

namespace yarnek::test {
namespace {

using history::Conversation;
using history::KeptLine;


// What the store gave back, with the id it gave.
KeptLine withoutId(KeptLine line) {
  line.id = 0;
  return line;
}

using HistoryStore = HistoryFixture;

TEST_F(HistoryStore, KeepsEveryLineOfEachConversationInOrderAcrossAReopen) {
  const QList<Conversation> conversations = {kLobby, kLobbyThere, kPeerLobby};
  constexpr int kLines = 3000;
  open();
  for (int n = 0; n < kLines; ++n) store().append(keptLine(conversations[n % 3], n));
  close();  // writes what is waiting

  open();
  for (int c = 0; c < conversations.size(); ++c) {
    const QList<KeptLine> lines = everyLine(conversations[c], 128);
    ASSERT_EQ(lines.size(), kLines / 3) << c;
    for (int i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(withoutId(lines[i]), keptLine(conversations[c], i * 3 + c)) << c << " " << i;
      if (i > 0) {
        EXPECT_LT(lines[i - 1].id, lines[i].id);
      }
    }
  }
}

TEST_F(HistoryStore, LinesReachTheFileWhileTheStoreIsStillOpen) {
  // What a killed program had shown is what another process finds in the file.
  open();
  for (int n = 0; n < 500; ++n) store().append(keptLine(kLobby, n));
  EXPECT_TRUE(waitUntil([&] { return storedLines() == 500; })) << storedLines();
}

TEST_F(HistoryStore, PeersMatchByNicknameInAnyCaseAndHostsInAnyCase) {
  open();
  store().append(keptLine(Conversation::peer(QStringLiteral("Chat.Example"), QStringLiteral("ALICE")), 1));
  close();
  open();
  EXPECT_EQ(page(Conversation::peer(QStringLiteral("chat.example"), QStringLiteral("alice")), history::kNewest, 10)
                .lines.size(),
            1);
}

TEST_F(HistoryStore, PagesGoBackWithoutGapOrOverlapAndSayWhenTheyReachTheStart) {
  open();
  for (int n = 0; n < 10; ++n) store().append(keptLine(kLobby, n));
  store().append(keptLine(kLobbyThere, 99));
  ASSERT_TRUE(waitUntil([&] { return storedLines() == 11; }));

  const history::HistoryPage newest = page(kLobby, history::kNewest, 5);
  ASSERT_EQ(newest.lines.size(), 5);
  EXPECT_EQ(withoutId(newest.lines.first()), keptLine(kLobby, 5));
  EXPECT_EQ(withoutId(newest.lines.last()), keptLine(kLobby, 9));
  EXPECT_TRUE(newest.hasEarlier);

  const history::HistoryPage oldest = page(kLobby, newest.lines.first().id, 5);
  ASSERT_EQ(oldest.lines.size(), 5);
  EXPECT_EQ(withoutId(oldest.lines.first()), keptLine(kLobby, 0));
  EXPECT_EQ(withoutId(oldest.lines.last()), keptLine(kLobby, 4));
  EXPECT_FALSE(oldest.hasEarlier);

  const history::HistoryPage none = page(kPeerLobby, history::kNewest, 5);
  EXPECT_TRUE(none.lines.isEmpty());
  EXPECT_FALSE(none.hasEarlier);
}

TEST_F(HistoryStore, APageIsFoundThroughTheConversationsIndexNotAScan) {
  // A page costs the same at a million lines as at ten only while SQLite
  // walks the index from the cursor; a scan would grow with the history.
  open();
  store().append(keptLine(kLobby, 1));
  ASSERT_TRUE(waitUntil([&] { return storedLines() == 1; }));
  const storage::Connection db = connect();
  int rc = 0;
  storage::Statement plan = db.prepare(
      "EXPLAIN QUERY PLAN SELECT block.id, block.lines FROM block"
      " WHERE block.conversation = (SELECT id FROM conversation WHERE server = 'a' AND kind = 0 AND name = 'b')"
      " AND block.id < 10 ORDER BY block.id DESC",
      rc);
  ASSERT_TRUE(plan);
  QStringList steps;
  while (plan.step() == 100 /* SQLITE_ROW */) steps << plan.columnText(3);
  const QString all = steps.join(QLatin1Char('|'));
  EXPECT_TRUE(all.contains(QStringLiteral("SEARCH block USING COVERING INDEX block_by_conversation")) ||
              all.contains(QStringLiteral("SEARCH block USING INDEX block_by_conversation")))
      << all.toStdString();
  EXPECT_FALSE(all.contains(QStringLiteral("SCAN block"))) << all.toStdString();
  EXPECT_FALSE(all.contains(QStringLiteral("TEMP B-TREE"))) << all.toStdString();
}

TEST_F(HistoryStore, FileIsInWalModeAtThisProgramsSchemaVersion) {
  open();
  store().append(keptLine(kLobby, 1));
  ASSERT_TRUE(waitUntil([&] { return storedLines() == 1; }));
  const storage::Connection db = connect();
  EXPECT_EQ(db.queryText("PRAGMA journal_mode"), QStringLiteral("wal"));
  EXPECT_EQ(db.queryInt("PRAGMA user_version"), storage::kSchemaVersion);
}

struct PermissionCase {
  const char* name;
  bool existedWideOpen;  // the folder and the file were there, readable by all
};

class HistoryPermissions : public HistoryFixture, public ::testing::WithParamInterface<PermissionCase> {};

mode_t modeOf(const QString& path) {
  struct stat status {};
  if (::stat(QFile::encodeName(path).constData(), &status) != 0) return 07777;
  return status.st_mode & 07777;
}

TEST_P(HistoryPermissions, FolderAndFilesAreTheUsersAlone) {
  if (GetParam().existedWideOpen) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    ::chmod(QFile::encodeName(folder()).constData(), 0755);
    QFile file(filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ::chmod(QFile::encodeName(filePath()).constData(), 0644);
  }
  open();
  store().append(keptLine(kLobby, 1));
  ASSERT_TRUE(waitUntil([&] { return storedLines() == 1; }));
  EXPECT_EQ(modeOf(folder()), 0700u);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    EXPECT_EQ(modeOf(filePath() + QLatin1String(suffix)), 0600u) << suffix;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HistoryPermissions,
                         ::testing::Values(PermissionCase{"New", false}, PermissionCase{"WideOpen", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SearchCase {
  const char* name;
  bool indexed;  // the words index holds the lines, or they are too new for it
};

class HistorySearch : public HistoryFixture, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(HistorySearch, FindsLinesWithEveryWordBeginningInAnyCaseAcrossConversationsNewestFirst) {
  storage::StoreSettings settings = quickSettings();
  if (!GetParam().indexed) settings.indexDelay = std::chrono::hours(1);
  open(settings);
  KeptLine first = keptLine(kLobby, 1);
  first.text = QStringLiteral("Meet at the Harbour tonight");
  KeptLine sameBlock = keptLine(kLobby, 2);  // the room's next line: kept with the first
  sameBlock.text = QStringLiteral("the cafe is open");
  KeptLine second = keptLine(kPeerLobby, 3);
  second.text = QStringLiteral("harbourside caf\u00E9 is closed");
  KeptLine other = keptLine(kLobbyThere, 4);
  other.text = QStringLiteral("nothing about boats");
  for (const KeptLine& line : {first, sameBlock, second, other}) store().append(line);
  ASSERT_TRUE(waitUntil([&] { return storedLines() == 4; }));
  if (GetParam().indexed) {
    ASSERT_TRUE(waitUntilIndexed());
  }

  const QList<KeptLine> found = search(QStringLiteral("HARB"));
  ASSERT_EQ(found.size(), 2);
  EXPECT_EQ(withoutId(found[0]), second);
  EXPECT_EQ(withoutId(found[1]), first);
  EXPECT_LT(found[1].id, found[0].id);
  // Every word in one line, accents aside: the room's two lines hold them only between them.
  const QList<KeptLine> both = search(QStringLiteral("harb cafe"));
  ASSERT_EQ(both.size(), 1);
  EXPECT_EQ(withoutId(both[0]), second);
  EXPECT_EQ(search(QStringLiteral("open")).size(), 1);
  EXPECT_TRUE(search(QStringLiteral("arbour")).isEmpty());  // a word's beginning, not its middle
  EXPECT_TRUE(search(QStringLiteral("\"harb OR")).isEmpty());  // what the user types is never syntax
}

INSTANTIATE_TEST_SUITE_P(Cases, HistorySearch,
                         ::testing::Values(SearchCase{"Indexed", true}, SearchCase{"NotIndexedYet", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file from before the words index kept first letters and conversations:
// its index is made again from the blocks, and searches of a letter and
// within one conversation then go through it.
TEST_F(HistoryStore, AnOlderWordsIndexIsMadeAgainAndThenAnswersFirstLettersAndOneConversation) {
  open();
  KeptLine inRoom = keptLine(kLobby, 1);
  inRoom.text = QStringLiteral("Meet at the harbour");
  KeptLine inPeer = keptLine(kPeerLobby, 2);
  inPeer.text = QStringLiteral("harbour at noon");
  for (const KeptLine& line : {inRoom, inPeer}) store().append(line);
  ASSERT_TRUE(waitUntil([&] { return storedLines() == 2; }));
  close();
  ASSERT_EQ(connect().exec("DROP TABLE block_words;"
                           " CREATE VIRTUAL TABLE block_words USING fts5 (text, content = '',"
                           "   tokenize = 'unicode61 remove_diacritics 2');"
                           " UPDATE words_done SET through = 0; PRAGMA user_version = 2;"),
            SQLITE_OK);

  open(quickSettings());
  ASSERT_TRUE(waitUntil([&] { return storedLines() == 2; }));
  ASSERT_TRUE(waitUntilIndexed());
  EXPECT_EQ(connect().queryInt("PRAGMA user_version"), storage::kSchemaVersion);
  EXPECT_EQ(search(QStringLiteral("h")).size(), 2);
  history::HistoryQuery inOne;
  inOne.words = QStringLiteral("ha");
  inOne.conversation = kPeerLobby;
  const QList<KeptLine> found = search(inOne);
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(withoutId(found[0]), inPeer);
  inOne.conversation = history::Conversation::peer(kPeerLobby.server, QStringLiteral("nobody"));
  EXPECT_TRUE(search(inOne).isEmpty());
}

TEST(HistoryWords, EachWordBecomesAQuotedPrefix) {
  EXPECT_EQ(storage::wordsExpression(QStringLiteral("  har  \"x\" ")), QStringLiteral("\"har\"* \"\"\"x\"\"\"*"));
  EXPECT_TRUE(storage::wordsExpression(QStringLiteral("   ")).isEmpty());
}

TEST_F(HistoryStore, ANewerSearchOvertakesAnOlderOne) {
  open();
  store().append(keptLine(kLobby, 1));
  ASSERT_TRUE(waitUntil([&] { return storedLines() == 1; }));
  int olderAnswers = 0;
  std::optional<QList<KeptLine>> newer;
  for (int n = 0; n < 20; ++n) store().search({QStringLiteral("line"), 50}, [&](QList<KeptLine>) { ++olderAnswers; });
  store().search({QStringLiteral("lobby"), 50}, [&](QList<KeptLine> lines) { newer = std::move(lines); });
  ASSERT_TRUE(waitUntil([&] { return newer.has_value(); }));
  ASSERT_TRUE(letPendingEventsRun());
  EXPECT_EQ(newer->size(), 1);
  // The reader may have started the first before the others came; none after it.
  EXPECT_LE(olderAnswers, 1);
}

TEST_F(HistoryStore, ForgettingAConversationOverwritesItsLinesOnDisk) {
  open();
  KeptLine secret = keptLine(kLobby, 1);
  secret.text = QStringLiteral("zebracorn passphrase");
  store().append(secret);
  store().append(keptLine(kLobbyThere, 2));
  ASSERT_TRUE(waitUntil([&] { return storedLines() == 2; }));
  ASSERT_TRUE(waitUntilIndexed());  // the words index holds the word too
  ASSERT_TRUE(folderHolds("zebracorn"));

  store().forget(kLobby);
  ASSERT_TRUE(waitUntil([&] { return storedLines() == 1; }));
  close();
  EXPECT_FALSE(folderHolds("zebracorn"));
  open();
  EXPECT_TRUE(search(QStringLiteral("zebracorn")).isEmpty());
  EXPECT_EQ(everyLine(kLobbyThere, 10).size(), 1);
}

}  // namespace
}  // namespace yarnek::test
