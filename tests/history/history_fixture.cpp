#include "history_fixture.h"

#include "ui/qt/storage/history_file.h"
#include "wait_until.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <optional>

namespace yarnek::test {

using namespace std::chrono_literals;

storage::StoreSettings quickSettings() {
  storage::StoreSettings settings;
  settings.busyTimeout = 50ms;
  settings.retryInterval = 10ms;
  settings.commitInterval = 5ms;
  settings.indexDelay = 0ms;
  return settings;
}

history::KeptLine keptLine(const history::Conversation& conversation, int number) {
  history::KeptLine line;
  line.shownAt = 1'800'000'000'000 + number;
  line.conversation = conversation;
  line.own = number % 3 == 0;
  line.kind = static_cast<history::LineKind>(number % 4);
  line.nickname = line.kind == history::LineKind::Notice ? QString() : QStringLiteral("Nick%1").arg(number % 7);
  line.text = QStringLiteral("line %1 of %2 \u00A5\u20AC caf\u00E9 \U0001F600").arg(number).arg(conversation.name);
  return line;
}

history::KeptLine said(const history::Conversation& conversation, const QString& nickname, std::int64_t shownAt,
                       const QString& text) {
  history::KeptLine line;
  line.conversation = conversation;
  line.nickname = nickname;
  line.shownAt = shownAt;
  line.text = nickname + QStringLiteral(": ") + text;
  return line;
}

QString HistoryFixture::filePath() const { return storage::historyFilePath(folder()); }

storage::SqliteHistoryStore& HistoryFixture::open(storage::StoreSettings settings) {
  store_.reset();
  conditions_.clear();
  store_ = std::make_unique<storage::SqliteHistoryStore>(folder(), settings);
  store_->setConditionListener([this](history::HistoryCondition condition) { conditions_.push_back(condition); });
  return *store_;
}

void HistoryFixture::openWith(const QList<history::KeptLine>& lines) {
  open();
  for (const history::KeptLine& line : lines) store_->append(line);
  EXPECT_TRUE(waitUntil([&] { return storedLines() == lines.size(); }));
}

bool HistoryFixture::waitForCondition(history::HistoryCondition condition) {
  return waitUntil([&] { return std::find(conditions_.begin(), conditions_.end(), condition) != conditions_.end(); });
}

bool HistoryFixture::waitForConditions(const std::vector<history::HistoryCondition>& expected) {
  return waitUntil([&] { return conditions_.size() >= expected.size(); }) && conditions_ == expected;
}

storage::Connection HistoryFixture::connect() const {
  int rc = SQLITE_OK;
  storage::Connection db = storage::Connection::open(filePath(), SQLITE_OPEN_READWRITE, rc);
  if (db) sqlite3_busy_timeout(db.get(), 5000);
  return db;
}

bool HistoryFixture::waitUntilIndexed() {
  return waitUntil([&] {
    const storage::Connection db = connect();
    return db && db.queryInt("SELECT count(*) FROM block WHERE id >= (SELECT through FROM words_done)") == 0;
  });
}

std::int64_t HistoryFixture::storedLines() const {
  const storage::Connection db = connect();
  return db ? db.queryInt("SELECT coalesce(sum(count), 0) FROM block") : -1;
}

history::HistoryPage HistoryFixture::page(const history::Conversation& conversation, std::int64_t beforeId, int limit) {
  std::optional<history::HistoryPage> answer;
  store_->pageBefore(conversation, beforeId, limit, [&](history::HistoryPage page) { answer = std::move(page); });
  EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
  return answer.value_or(history::HistoryPage{});
}

history::HistoryPage HistoryFixture::pageAfter(const history::Conversation& conversation, std::int64_t afterId,
                                               int limit) {
  std::optional<history::HistoryPage> answer;
  store_->pageAfter(conversation, afterId, limit, [&](history::HistoryPage page) { answer = std::move(page); });
  EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
  return answer.value_or(history::HistoryPage{});
}

bool HistoryFixture::folderHolds(const QByteArray& bytes) const {
  QDirIterator files(folder(), QDir::Files);
  while (files.hasNext()) {
    QFile file(files.next());
    if (file.open(QIODevice::ReadOnly) && file.readAll().contains(bytes)) return true;
  }
  return false;
}

QList<history::KeptLine> HistoryFixture::search(const QString& words) { return search({words, 50}); }

QList<history::KeptLine> HistoryFixture::search(const history::HistoryQuery& query) {
  std::optional<QList<history::KeptLine>> answer;
  store_->search(query, [&](QList<history::KeptLine> lines) { answer = std::move(lines); });
  EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
  return answer.value_or(QList<history::KeptLine>{});
}

QList<history::KeptLine> HistoryFixture::everyLine(const history::Conversation& conversation, int pageSize) {
  QList<history::KeptLine> lines;
  std::int64_t before = history::kNewest;
  for (;;) {
    history::HistoryPage next = page(conversation, before, pageSize);
    if (next.lines.isEmpty()) break;
    before = next.lines.first().id;
    lines = next.lines + lines;
    if (!next.hasEarlier) break;
  }
  return lines;
}

}  // namespace yarnek::test
