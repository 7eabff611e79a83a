// The history store on a real file: what appending costs the GUI thread and
// how fast the writer keeps up, what writing the words index costs later, how long a page back takes once the file
// holds a million lines (at the newest, the middle and the oldest page of a
// conversation), and the file's size per line of text.
//
//   bench_history [lines] [folder]   default 1000000 lines, a temporary folder;
//                                    a folder that holds as many already is used as it is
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
#include <cstdint>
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

// Words as chat uses them: a few very common, most rare (a Zipf-like draw
// from a fixed list), with now and then a number, so the words index has the
// shape a real history gives it rather than one row of identical lines.
const QStringList& vocabulary() {
  static const QStringList words = [] {
    QStringList list = QStringLiteral(
        "the a to and is it you that of in i for on this what have with be just not are so but was can do "
        "like my me at know if we get all about they no good how your one will there when out think up from "
        "time now yes see people then more some really would going want right here an our back make well "
        "today day way work still thanks too much over new any got why lol who night morning game play music "
        "server room chat message window later sure maybe never always again something nothing everyone "
        "anyone weekend tomorrow yesterday friend home coffee train rain weather build test release bug fix "
        "patch kernel laptop phone screen keyboard mouse linux debian package version update install driver "
        "network router cable battery printer problem question answer idea plan meeting lunch dinner film "
        "book story picture photo video song guitar piano drums concert ticket holiday summer winter autumn "
        "spring garden flower river mountain forest city village street market shop price money bank card")
        .split(u' ');
    // Rarer words after the common ones: made, so the list is long without being typed out.
    const QStringList stems = QStringLiteral("kal mor ven tis dra pol unk sar fen bri gol hum").split(u' ');
    const QStringList ends = QStringLiteral("ab ec id om ur ix ant ель ström ine ota esh").split(u' ');
    for (const QString& stem : stems)
      for (const QString& end : ends)
        for (int n = 0; n < 30; ++n) list.append(stem + QString::number(n) + end);
    return list;
  }();
  return words;
}

// A small fast generator, so the history is the same in every run.
std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  return x ^ (x >> 33);
}

history::KeptLine lineNumber(int n) {
  history::KeptLine line;
  line.shownAt = 1'800'000'000'000 + n * 20LL;
  line.conversation = conversationOf(n);
  line.nickname = QStringLiteral("user%1").arg(n % 40);
  line.own = n % 17 == 0;
  const QStringList& words = vocabulary();
  std::uint64_t state = mix(std::uint64_t(n) + 1);
  const int count = 4 + int(state % 9);
  for (int w = 0; w < count; ++w) {
    state = mix(state + std::uint64_t(w));
    // The square of a uniform draw favours the front of the list.
    const double u = double(state % 1'000'003) / 1'000'003.0;
    if (!line.text.isEmpty()) line.text += u' ';
    if (state % 97 == 0) line.text += QString::number(state % 100'000);
    else line.text += words[int(u * u * u * words.size())];
  }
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


// A query typed a key at a time, as the History window asks the store.
struct Typed {
  const char* name;
  QString words;
  std::optional<history::Conversation> conversation{};
  QString nickname{};
};

struct SearchTimes {
  std::vector<double> answers;  // ms from the keystroke to its results
  double longestCall = 0;       // ms the keystroke's own thread spent asking
  int lastFound = 0;
};

// Asks for each prefix of the words in turn, waiting for each answer.
void typeAndWait(storage::SqliteHistoryStore& store, const Typed& typed, SearchTimes& times) {
  for (qsizetype length = 1; length <= typed.words.size(); ++length) {
    if (typed.words[length - 1] == u' ') continue;
    history::HistoryQuery query;
    query.words = typed.words.left(length);
    query.conversation = typed.conversation;
    query.nickname = typed.nickname;
    std::optional<int> found;
    const auto start = bench::monotonicNanoseconds();
    store.search(query, [&](QList<history::KeptLine> lines) { found = int(lines.size()); });
    times.longestCall = std::max(times.longestCall, milliseconds(bench::monotonicNanoseconds() - start));
    while (!found) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    times.answers.push_back(milliseconds(bench::monotonicNanoseconds() - start));
    times.lastFound = *found;
  }
}

// Asks for every prefix at once, as fast typing does: only the last may answer.
double typeWithoutWaiting(storage::SqliteHistoryStore& store, const QString& words, int& answers) {
  std::optional<int> last;
  answers = 0;
  std::int64_t lastKey = 0;
  for (qsizetype length = 1; length <= words.size(); ++length) {
    history::HistoryQuery query;
    query.words = words.left(length);
    const bool isLast = length == words.size();
    lastKey = bench::monotonicNanoseconds();
    store.search(query, [&, isLast](QList<history::KeptLine> lines) {
      ++answers;
      if (isLast) last = int(lines.size());
    });
  }
  while (!last) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return milliseconds(bench::monotonicNanoseconds() - lastKey);
}

void timeSearches(storage::SqliteHistoryStore& store, std::int64_t stored) {
  const history::Conversation aPeer = conversationOf(10);
  const std::vector<Typed> queries = {
      {"a common word", QStringLiteral("coffee")},
      {"a rare word", QStringLiteral("kal7om")},
      {"two words", QStringLiteral("weekend plan")},
      {"a number", QStringLiteral("4711")},
      {"in no line", QStringLiteral("zebra")},
      {"non-ASCII, case", QStringLiteral("MOR3STRÖM")},
      {"in one peer", QStringLiteral("holiday"), aPeer},
      {"by one nickname", QStringLiteral("guitar"), std::nullopt, QStringLiteral("user7")},
  };
  std::printf("  search at %lld stored lines, a keystroke at a time (ms from the key to its results):\n",
              static_cast<long long>(stored));
  std::printf("    %-18s %8s %8s %8s %7s\n", "query", "median", "worst", "ask", "found");
  std::vector<double> all;
  double longestCall = 0;
  for (const Typed& typed : queries) {
    SearchTimes times;
    typeAndWait(store, typed, times);
    std::vector<double> sorted = times.answers;
    std::sort(sorted.begin(), sorted.end());
    std::printf("    %-18s %8.2f %8.2f %8.3f %7d\n", typed.name, sorted[sorted.size() / 2], sorted.back(),
                times.longestCall, times.lastFound);
    all.insert(all.end(), sorted.begin(), sorted.end());
    longestCall = std::max(longestCall, times.longestCall);
  }
  std::sort(all.begin(), all.end());
  std::printf("    %-18s %8.2f %8.2f %8.3f   (every keystroke; \"ask\": longest the typing thread spent)\n", "all",
              all[all.size() / 2], all.back(), longestCall);
  int answers = 0;
  const double afterLast = typeWithoutWaiting(store, QStringLiteral("morning"), answers);
  std::printf("    typed without waiting: the last key's results %.2f ms after it; %d of 7 keys answered\n",
              afterLast, answers);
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
  const std::int64_t mainCpuBefore = bench::threadCpuNanoseconds();
  // A folder kept from an earlier run with as many lines is used as it is:
  // building ten million lines takes a while.
  const bool reused = newestStored(folder) >= lines;
  if (reused) std::printf("history: reusing the %lld lines in %s\n", static_cast<long long>(newestStored(folder)),
                          qPrintable(folder));
  if (!reused) {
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
  // Everything but this thread: the writer and whatever SQLite runs.
  const double writerCpu = processCpu - (bench::threadCpuNanoseconds() - mainCpuBefore) / 1e9;
  const std::int64_t stored = newestStored(folder);

  if (!reused) {
    std::printf("history: %d lines appended, %lld stored\n", lines, static_cast<long long>(stored));
    std::printf("  GUI thread per appended line:  %.0f ns (CPU)\n", static_cast<double>(appendNanoseconds) / lines);
    std::printf("  whole process per line:        %.1f us (CPU, the bench's making of lines included)\n",
                processCpu * 1e6 / lines);
    std::printf("  writer thread per line:        %.0f ns (CPU)\n", writerCpu * 1e9 / lines);
    std::printf("  append throughput:             %.0f lines/s (appended to committed)\n", lines / seconds);
  }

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
    timeSearches(store, stored);
  }

  std::int64_t fileBytes = 0;
  for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) fileBytes += file.size();
  std::printf("  database: %.1f bytes per line", static_cast<double>(fileBytes) / stored);
  if (!reused) std::printf(", for %.1f bytes of text (UTF-8) a line", static_cast<double>(textBytes) / lines);
  std::printf("\n");
  std::printf("  process peak memory: %ld KiB\n", bench::peakResidentKiB());
  return 0;
}
