#pragma once
// A store on a real file in a temporary folder, the conditions it reported,
// and a connection of the test's own to look at (or get in the way of) the file.

#include "history/history_store.h"
#include "ui/qt/storage/sqlite_connection.h"
#include "ui/qt/storage/sqlite_history_store.h"

#include <QList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace yarnek::test {

// The conversations the tests keep lines of: one room on two servers, a peer
// who shares the room's name, another room and another peer.
inline const history::Conversation kLobby =
    history::Conversation::room(QStringLiteral("chat.example"), QStringLiteral("Lobby"));
inline const history::Conversation kLobbyThere =
    history::Conversation::room(QStringLiteral("other.example"), QStringLiteral("Lobby"));
inline const history::Conversation kPeerLobby =
    history::Conversation::peer(QStringLiteral("chat.example"), QStringLiteral("Lobby"));
inline const history::Conversation kGames =
    history::Conversation::room(QStringLiteral("chat.example"), QStringLiteral("Games"));
inline const history::Conversation kAnn =
    history::Conversation::peer(QStringLiteral("chat.example"), QStringLiteral("Ann"));

// Waits short, so that the faults' paths run in milliseconds.
storage::StoreSettings quickSettings();

history::KeptLine keptLine(const history::Conversation& conversation, int number);
// What `nickname` said in `conversation` at `shownAt`: "nickname: text".
history::KeptLine said(const history::Conversation& conversation, const QString& nickname, std::int64_t shownAt,
                       const QString& text);

class HistoryFixture : public ::testing::Test {
 protected:
  QString folder() const { return dir_.path() + QStringLiteral("/data"); }
  QString filePath() const;

  storage::SqliteHistoryStore& open(storage::StoreSettings settings = quickSettings());
  void close() { store_.reset(); }
  // Opens the store and keeps the lines, once they are all in the file.
  void openWith(const QList<history::KeptLine>& lines);
  storage::SqliteHistoryStore& store() { return *store_; }

  // True once the store has reported `condition`.
  bool waitForCondition(history::HistoryCondition condition);
  // True once the store has reported exactly these, in this order (and
  // nothing else meanwhile).
  bool waitForConditions(const std::vector<history::HistoryCondition>& expected);
  const std::vector<history::HistoryCondition>& conditions() const { return conditions_; }

  // The test's own read-write connection to the file.
  storage::Connection connect() const;
  // Lines in the file as another process sees them; -1 if it cannot be read.
  std::int64_t storedLines() const;
  // Whether `bytes` is anywhere in any file of the folder: what a deletion
  // left behind, unlinked but not overwritten.
  bool folderHolds(const QByteArray& bytes) const;

  // True once every stored line is in the words index.
  bool waitUntilIndexed();

  history::HistoryPage page(const history::Conversation& conversation, std::int64_t beforeId, int limit);
  QList<history::KeptLine> search(const QString& words);
  QList<history::KeptLine> search(const history::HistoryQuery& query);
  history::HistoryPage pageAfter(const history::Conversation& conversation, std::int64_t afterId, int limit);
  // Every line of the conversation, paged back to its start.
  QList<history::KeptLine> everyLine(const history::Conversation& conversation, int pageSize);

 private:
  QTemporaryDir dir_;
  std::vector<history::HistoryCondition> conditions_;
  std::unique_ptr<storage::SqliteHistoryStore> store_;
};

}  // namespace yarnek::test
