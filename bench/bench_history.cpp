// The history store on a real file: what appending costs the GUI thread and
// how fast the writer keeps up, what writing the words index costs later, how long a page back takes once the file
// holds a million lines (at the newest, the middle and the oldest page of a
// conversation), and the file's size per line of text.
//
//   bench_history [lines] [folder]   default 1000000 lines, a temporary folder
//
// Lines come in bursts, as a flood reaches the windows; the bench lets the
// writer's backlog fall below the store's bound between bursts, so no line is
// dropped and the throughput is the writer's own.

#include "process_stats.h"

#include "ui/qt/storage/history_file.h"
#include "ui/qt/storage/sqlite_connection.h"
#include "ui/qt/storage/sqlite_history_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using namespace yarnek;

constexpr int kBurst = 5000;
constexpr int kPageLines = 50;
constexpr int kPagesTimed = 200;
constexpr int kOtherConversations = 99;

const history::Conversation kFlood = history::Conversation::room(QStringLiteral("chat.example"), QStringLiteral("Flood"));

history::Conversation conversationOf(int n) {
  // Nine lines in ten go to one room; the rest spread over many.
  if (n % 10 != 0) return kFlood;
  return history::Conversation::peer(QStringLiteral("chat.example"),
                                     QStringLiteral("peer%1").arg((n / 10) % kOtherConversations));
}

history::KeptLine lineNumber(int n) {
  history::KeptLine line;
  line.shownAt = 1'800'000'000'000 + n * 20LL;
  line.conversation = conversationOf(n);
  line.nickname = QStringLiteral("user%1").arg(n % 40);
  line.own = n % 17 == 0;
  line.text = QStringLiteral("message %1 from the flood, with a few ordinary words in it").arg(n);
  return line;
}

std::int64_t newestStored(const QString& folder) {
  int rc = 0;
  const storage::Connection db = storage::Connection::open(storage::historyFilePath(folder), SQLITE_OPEN_READONLY, rc);
  return db ? db.queryInt("SELECT coalesce((SELECT id + count - 1 FROM block ORDER BY id DESC LIMIT 1), 0)", 0) : 0;
}

double milliseconds(std::int64_t nanoseconds) { return nanoseconds / 1e6; }

struct Timing {
  double median = 0;
  double worst = 0;
};

Timing timePages(storage::SqliteHistoryStore& store, std::int64_t beforeId) {
  std::vector<double> times;
  for (int n = 0; n < kPagesTimed; ++n) {
    std::optional<history::HistoryPage> page;
    const auto start = bench::monotonicNanoseconds();
    store.pageBefore(kFlood, beforeId, kPageLines, [&](history::HistoryPage answer) { page = std::move(answer); });
    while (!page) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    times.push_back(milliseconds(bench::monotonicNanoseconds() - start));
    if (page->lines.size() != kPageLines && page->hasEarlier) std::fprintf(stderr, "short page\n");
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.back()};
}

// The id a page of the flood room starts at, `fraction` of the way back.
std::int64_t idAt(const QString& folder, double fraction) {
  int rc = 0;
  const storage::Connection db = storage::Connection::open(storage::historyFilePath(folder), SQLITE_OPEN_READONLY, rc);
  const std::int64_t newest = db.queryInt("SELECT id + count - 1 FROM block ORDER BY id DESC LIMIT 1");
  return std::max<std::int64_t>(kPageLines * 20, static_cast<std::int64_t>(newest * (1 - fraction)));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int lines = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
  QTemporaryDir temporary;
  const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path() + QStringLiteral("/data");

  std::int64_t textBytes = 0;
  std::int64_t appendNanoseconds = 0;
  const auto start = bench::monotonicNanoseconds();
  const double cpuBefore = bench::cpuSeconds();
  {
    storage::SqliteHistoryStore store(folder);
    for (int n = 0; n < lines; n += kBurst) {
      std::vector<history::KeptLine> burst;
      for (int i = n; i < std::min(lines, n + kBurst); ++i) {
        burst.push_back(lineNumber(i));
        textBytes += burst.back().text.toUtf8().size();
      }
      // Only the appends are the GUI thread's cost; making the lines is the window's.
      const auto before = bench::threadCpuNanoseconds();
      for (history::KeptLine& line : burst) store.append(std::move(line));
      appendNanoseconds += bench::threadCpuNanoseconds() - before;
      while (n + kBurst - newestStored(folder) > 50'000) QThread::msleep(5);
    }
  }  // writes what waits
  const double seconds = (bench::monotonicNanoseconds() - start) / 1e9;
  // The writer's thread and SQLite's work, less the bench's own making of lines.
  const double processCpu = bench::cpuSeconds() - cpuBefore;
  const std::int64_t stored = newestStored(folder);

  std::printf("history: %d lines appended, %lld stored\n", lines, static_cast<long long>(stored));
  std::printf("  GUI thread per appended line:  %.0f ns (CPU)\n", static_cast<double>(appendNanoseconds) / lines);
  std::printf("  whole process per line:        %.1f us (CPU, writer thread included)\n", processCpu * 1e6 / lines);
  std::printf("  append throughput:             %.0f lines/s (appended to committed)\n", lines / seconds);

  {
    // The words index is written once the history is quiet: here at once,
    // timed until it holds every block.
    storage::StoreSettings settings;
    settings.indexDelay = std::chrono::milliseconds(0);
    const double indexCpuBefore = bench::cpuSeconds();
    const auto indexStart = bench::monotonicNanoseconds();
    storage::SqliteHistoryStore store(folder, settings);
    int rc = 0;
    const storage::Connection db =
        storage::Connection::open(storage::historyFilePath(folder), SQLITE_OPEN_READONLY, rc);
    while (db.queryInt("SELECT count(*) FROM block WHERE id >= (SELECT through FROM words_done)", 1) != 0)
      QThread::msleep(5);
    std::printf("  words index, written when quiet: %.2f us per line (CPU), %.0f lines/s\n",
                (bench::cpuSeconds() - indexCpuBefore) * 1e6 / lines,
                lines / ((bench::monotonicNanoseconds() - indexStart) / 1e9));
  }
  {
    storage::SqliteHistoryStore store(folder);
    std::printf("  page back, %d lines, %d pages each, at %d stored lines (median / worst):\n", kPageLines,
                kPagesTimed, lines);
    for (const auto& [name, fraction] : {std::pair{"newest", 0.0}, std::pair{"middle", 0.5}, std::pair{"oldest", 1.0}}) {
      const Timing timing = timePages(store, fraction == 0.0 ? history::kNewest : idAt(folder, fraction));
      std::printf("    %-7s %.3f ms / %.3f ms\n", name, timing.median, timing.worst);
    }
  }

  std::int64_t fileBytes = 0;
  for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) fileBytes += file.size();
  std::printf("  database: %.1f bytes per line, for %.1f bytes of text (UTF-8) a line\n",
              static_cast<double>(fileBytes) / lines, static_cast<double>(textBytes) / lines);
  std::printf("  process peak memory: %ld KiB\n", bench::peakResidentKiB());
  return 0;
}
