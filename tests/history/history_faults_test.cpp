// Each fault on a real file the test makes damaged, newer, locked, full or
// unwritable: the chat never waits, the condition is reported once, and the
// lines are written once the fault clears.

#include "history_fixture.h"
#include "ui/qt/storage/history_deletion.h"
#include "ui/qt/storage/history_file.h"
#include "wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

namespace yarnek::test {
namespace {

using history::Conversation;
using history::HistoryCondition;
using Conditions = std::vector<HistoryCondition>;


using HistoryFaults = HistoryFixture;

TEST_F(HistoryFaults, AFileFromANewerVersionIsReadAndNeverWritten) {
  open();
  for (int n = 0; n < 3; ++n) store().append(keptLine(kLobby, n));
  close();
  ASSERT_EQ(connect().exec("PRAGMA user_version = 99"), SQLITE_OK);
  const QByteArray before = [&] {
    QFile file(filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();

  open();
  ASSERT_TRUE(waitForCondition(HistoryCondition::NewerVersion));
  store().append(keptLine(kLobby, 3));
  EXPECT_EQ(page(kLobby, history::kNewest, 10).lines.size(), 3);
  close();  // the writer has dealt with the line by the time it ends

  EXPECT_EQ(conditions(), Conditions{HistoryCondition::NewerVersion});
  QFile file(filePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
}

struct Damage {
  const char* name;
  qint64 offset;
  QByteArray bytes;
};

class HistoryDamage : public HistoryFixture, public ::testing::WithParamInterface<Damage> {};

TEST_P(HistoryDamage, ADamagedFileIsMovedAsideWholeAndANewOneKeepsTheLines) {
  open();
  for (int n = 0; n < 50; ++n) store().append(keptLine(kLobby, n));
  close();
  QFile file(filePath());
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.seek(GetParam().offset));
  ASSERT_EQ(file.write(GetParam().bytes), GetParam().bytes.size());
  file.close();
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray damaged = file.readAll();
  file.close();

  open();
  store().append(keptLine(kLobby, 100));
  ASSERT_TRUE(waitUntil([&] { return storedLines() == 1; })) << storedLines();
  EXPECT_TRUE(waitForConditions(Conditions{HistoryCondition::MovedAside, HistoryCondition::Writing}));
  // The test's own looks at the file may have given the damaged one a -wal and -shm.
  QStringList aside = QDir(folder()).entryList({QStringLiteral("history.sqlite3.damaged-*")}, QDir::Files);
  aside.removeIf([](const QString& name) { return name.endsWith(QLatin1String("-wal")) || name.endsWith(QLatin1String("-shm")); });
  ASSERT_EQ(aside.size(), 1) << aside.join(QLatin1Char(' ')).toStdString();
  QFile kept(folder() + QLatin1Char('/') + aside.first());
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), damaged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryDamage,
    ::testing::Values(Damage{"NotADatabase", 0, QByteArray(4096, 'x')},
                      Damage{"HeaderOverwritten", 0, QByteArray("SQLite format 9\0", 16)},
                      Damage{"SchemaPageOverwritten", 100, QByteArray(3996, '\xff')},
                      // Past the first page, which opening reads alone.
                      Damage{"TablePagesOverwritten", 4096, QByteArray(256 * 1024, '\xff')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HistoryFaults, AFileAnotherCopyHoldsLockedIsWrittenOnceItLetsGo) {
  open();
  store().append(keptLine(kLobby, 0));
  close();
  const storage::Connection other = connect();
  ASSERT_EQ(other.exec("BEGIN IMMEDIATE"), SQLITE_OK);  // holds the write lock until it ends

  open();
  for (int n = 1; n <= 20; ++n) store().append(keptLine(kLobby, n));
  ASSERT_TRUE(waitForCondition(HistoryCondition::Locked));
  EXPECT_EQ(other.queryInt("SELECT sum(count) FROM block"), 1);
  ASSERT_EQ(other.exec("COMMIT"), SQLITE_OK);

  EXPECT_TRUE(waitUntil([&] { return storedLines() == 21; })) << storedLines();
  EXPECT_TRUE(waitForConditions(Conditions{HistoryCondition::Locked, HistoryCondition::Writing}));
  EXPECT_EQ(everyLine(kLobby, 100).size(), 21);
}

// Lines beyond the bound go while the file is held; the user's order to
// forget a conversation, given meanwhile, holds no lines and never goes.
TEST_F(HistoryFaults, AForgetGivenWhileLinesWaitOutlastsTheLinesDroppedBeyondTheBound) {
  const Conversation& other = kGames;
  open();
  for (int n = 0; n < 3; ++n) store().append(keptLine(kLobby, n));
  close();
  const storage::Connection holder = connect();
  ASSERT_EQ(holder.exec("BEGIN IMMEDIATE"), SQLITE_OK);

  storage::StoreSettings settings = quickSettings();
  settings.maxWaiting = 10;
  open(settings);
  ASSERT_TRUE(waitForCondition(HistoryCondition::Locked));
  const Conversation third = Conversation::room(QStringLiteral("chat.example"), QStringLiteral("Music"));
  for (int n = 0; n < 5; ++n) store().append(keptLine(n % 2 ? other : third, n));
  store().forget(kLobby);
  // Runs of one line each, so whole runs can go.
  for (int n = 5; n < 50; ++n) store().append(keptLine(n % 2 ? other : third, n));
  ASSERT_EQ(holder.exec("COMMIT"), SQLITE_OK);

  ASSERT_TRUE(waitForConditions(Conditions{HistoryCondition::Locked, HistoryCondition::Writing}));
  // Writing is told as the file opens again, before what waited is in it;
  // the writer has written everything it was given by the time it ends.
  close();
  open(settings);
  EXPECT_EQ(everyLine(kLobby, 100).size(), 0) << "the forget was dropped with the lines";
  const qsizetype kept = everyLine(other, 100).size() + everyLine(third, 100).size();
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, 50) << "lines beyond the bound went";
}

// A deletion the user gives while another copy holds the file is carried
// out even though this program ends before the file is free: it waits in a
// file of its own beside the history, written as soon as the first attempt
// fails (so a kill loses it no more than an ending does). The next run
// leaves what it takes out of every answer, while the file is still held,
// and carries it out before anything else.
struct WaitingDeletionCase {
  const char* name;
  std::function<void(history::HistoryStore&)> give;
  std::vector<Conversation> gone;
  std::vector<Conversation> kept;
};

class HistoryDeletionWaits : public HistoryFixture, public ::testing::WithParamInterface<WaitingDeletionCase> {};

constexpr std::int64_t kEarly = 1'800'000'000'000;
constexpr std::int64_t kLate = kEarly + 1'000'000;

TEST_P(HistoryDeletionWaits, ThroughTheEndOfTheProgramUntilTheFileCanBeWritten) {
  openWith({said(kLobby, QStringLiteral("Ann"), kEarly, QStringLiteral("early")),
            said(kGames, QStringLiteral("Bob"), kLate, QStringLiteral("late"))});
  close();
  const storage::Connection holder = connect();
  ASSERT_EQ(holder.exec("BEGIN IMMEDIATE"), SQLITE_OK);

  open();
  ASSERT_TRUE(waitForCondition(HistoryCondition::Locked));
  GetParam().give(store());
  EXPECT_TRUE(waitUntil([&] { return QFile::exists(storage::waitingDeletionsPath(folder())); }))
      << "the deletion waits in a file before the program ends";
  close();

  const auto expectOnlyTheKeptLines = [&] {
    for (const Conversation& conversation : GetParam().gone) EXPECT_EQ(everyLine(conversation, 10).size(), 0);
    for (const Conversation& conversation : GetParam().kept) EXPECT_EQ(everyLine(conversation, 10).size(), 1);
  };
  open();
  ASSERT_TRUE(waitForCondition(HistoryCondition::Locked));
  expectOnlyTheKeptLines();
  ASSERT_EQ(holder.exec("COMMIT"), SQLITE_OK);
  EXPECT_TRUE(waitUntil([&] { return !QFile::exists(storage::waitingDeletionsPath(folder())); }))
      << "the file goes once the deletion is committed";
  close();
  open();
  expectOnlyTheKeptLines();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryDeletionWaits,
    ::testing::Values(
        WaitingDeletionCase{"OneConversation", [](history::HistoryStore& store) { store.forget(kLobby); }, {kLobby},
                            {kGames}},
        WaitingDeletionCase{"Everything", [](history::HistoryStore& store) { store.forgetAll(); }, {kLobby, kGames},
                            {}},
        WaitingDeletionCase{"WhatIsOlder",
                            [](history::HistoryStore& store) { store.forgetShownBefore(kEarly + 1); }, {kLobby},
                            {kGames}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Unwritable {
  const char* name;
  bool needsPermissions;  // root writes through any mode
  // Makes the folder impossible to make, and returns how to undo it.
  std::function<std::function<void()>(const QString& folder)> block;
};

class HistoryUnwritable : public HistoryFixture, public ::testing::WithParamInterface<Unwritable> {};

TEST_P(HistoryUnwritable, AnUnwritableFolderHoldsTheLinesUntilItCanBeWritten) {
  if (GetParam().needsPermissions && ::geteuid() == 0) GTEST_SKIP() << "root writes whatever the modes say";
  const std::function<void()> undo = GetParam().block(folder());
  open();
  for (int n = 0; n < 10; ++n) store().append(keptLine(kLobby, n));
  ASSERT_TRUE(waitForCondition(HistoryCondition::Unwritable));
  EXPECT_FALSE(QFile::exists(filePath()));
  undo();

  EXPECT_TRUE(waitUntil([&] { return storedLines() == 10; })) << storedLines();
  EXPECT_TRUE(waitForConditions(Conditions{HistoryCondition::Unwritable, HistoryCondition::Writing}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryUnwritable,
    ::testing::Values(
        // A file where the folder should be.
        Unwritable{"FileInItsPlace", false,
                   [](const QString& folder) -> std::function<void()> {
                     QFile(folder).open(QIODevice::WriteOnly);
                     return [folder] { QFile::remove(folder); };
                   }},
        Unwritable{"ParentWithoutWritePermission", true,
                   [](const QString& folder) -> std::function<void()> {
                     const QString parent = QFileInfo(folder).path();
                     ::chmod(QFile::encodeName(parent).constData(), 0500);
                     return [parent] { ::chmod(QFile::encodeName(parent).constData(), 0700); };
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HistoryFaults, AFullFileHoldsTheLinesUntilRoomIsMade) {
  // The file's size limit (max_page_count) stands in for the disk's: SQLite
  // fails both with SQLITE_FULL on the same path. The store's limit is the
  // file's size when it opens, so the lines fit only once the test's own
  // connection frees pages.
  open();
  store().append(keptLine(kLobby, 0));
  close();
  {
    const storage::Connection db = connect();
    // Blocks of no lines, below the store's ids, fill the file.
    ASSERT_EQ(db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
                      " INSERT INTO block (id, conversation, count, earliest, latest, lines)"
                      " SELECT -i, 1, 0, 0, 0, randomblob(400) FROM n"),
              SQLITE_OK);
  }
  storage::StoreSettings settings = quickSettings();
  settings.maxPageCount = 1;
  open(settings);
  ASSERT_TRUE(waitForCondition(HistoryCondition::Writing));
  for (int n = 1; n <= 300; ++n) store().append(keptLine(kLobby, n));
  ASSERT_TRUE(waitForCondition(HistoryCondition::DiskFull));
  EXPECT_LT(storedLines(), 301);  // the first few may fit in the last page's free space

  ASSERT_EQ(connect().exec("DELETE FROM block WHERE count = 0"), SQLITE_OK);
  EXPECT_TRUE(waitUntil([&] { return storedLines() == 301; })) << storedLines();
  EXPECT_TRUE(waitForConditions(Conditions{HistoryCondition::Writing, HistoryCondition::DiskFull, HistoryCondition::Writing}));
}

TEST_F(HistoryFaults, TwoStoresOnOneFileBothKeepEveryLine) {
  constexpr int kLines = 1000;
  {
    storage::StoreSettings settings = quickSettings();
    settings.busyTimeout = std::chrono::milliseconds(2000);
    storage::SqliteHistoryStore first(folder(), settings);
    storage::SqliteHistoryStore second(folder(), settings);
    for (int n = 0; n < kLines; ++n) {
      history::KeptLine line = keptLine(kLobby, n);
      line.nickname = QStringLiteral("first");
      first.append(line);
      line.nickname = QStringLiteral("second");
      second.append(line);
    }
  }
  open();
  const QList<history::KeptLine> lines = everyLine(kLobby, 300);
  for (const char* copy : {"first", "second"}) {
    std::int64_t expected = keptLine(kLobby, 0).shownAt;
    int count = 0;
    for (const history::KeptLine& line : lines) {
      if (line.nickname != QLatin1String(copy)) continue;
      EXPECT_EQ(line.shownAt, expected++) << copy;
      ++count;
    }
    EXPECT_EQ(count, kLines) << copy;
  }
}

}  // namespace
}  // namespace yarnek::test
