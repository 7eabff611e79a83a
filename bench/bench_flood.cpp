// A flood of room messages against the real program: runs bench_flood_client
// (the program's own main with a driver that logs in and joins a room through
// the windows) as a separate process, on the offscreen platform and, where
// xvfb-run is installed, on a real X server. The flood server here sends N
// room messages and a probe; the client is done when its probe reply arrives.
//
//   bench_flood [--lines 10000,100000] [--runs 3] [--display offscreen,xvfb]
//               [--history off,on] [--address 127.0.0.20] [--client PATH]
//
// Each run gets a data folder of its own, made and removed here, so the
// history (and the remembered login) never touch the user's own; with history
// on, the bench reads back what the run kept, through the store, and checks
// that it is the flood, every line in order.
//
// Prints, per display, history mode and N (the median run by flood CPU): the
// flood's wall time, the client's CPU seconds (user + system) in total and
// from joining the room ("flood CPU", also per 100,000 lines), both counted
// until the client had closed its history, so they hold the writer's work
// until the last line was committed; then the history-on flood CPU against
// the history-off one, the peak resident memory, what that peak added to the memory it had
// on joining the room per line and against the lines' own size in
// Windows-1252, the lines its transcript holds, the flood's lines found in the
// history after the run (every one, in order, or the run fails), and the
// longest the client's event loop was held up during the flood. The ratio and the delay are the
// worst of the runs. Last, "to commit": the flood CPU until every line was
// committed to the history file, against the same with history off ("commit
// x"), and "index s", what writing the words index cost the process after
// that (flood_driver.cpp says how both are read).
//
// Then, per run and as the median and the worst over the runs, what the
// client measured finding and scrolling in the flooded transcript through its
// room window (transcript_find_probe.h): from typing the last letter of the
// first line's word until its match was shown, the longest the event loop was
// held up while typing and searching, Enter from match to match across the
// transcript (the slowest and the mean), and the paint after a jump of the
// scroll bar to a random place (the median, the 99th percentile, the slowest).

#include "flood_server.h"

#include "history/history_store.h"
#include "ui/qt/storage/sqlite_history_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using namespace yarnek;

constexpr quint16 kPort = 5106;
constexpr int kTimeoutMs = 300000;

struct Figures {
  double wallSeconds = 0;
  double cpuSeconds = 0;      // the whole client process, start-up included
  double floodCpuSeconds = 0;  // from joining the room to the end of the flood
  double committedCpuSeconds = 0;  // from joining the room until every line was committed
  double indexCpuSeconds = 0;      // from then until the words index held them
  double hwmMiB = 0;
  double joinedMiB = 0;
  double endMiB = 0;           // resident at the end of the flood
  long lines = 0;
  long stored = -1;            // the flood's lines in the history, in order; -1 with history off
  double textBytes = 0;        // the kept lines in Windows-1252, breaks not counted
  double worstGapMs = 0;
  // After the flood, in the same run: all in ms.
  struct Find {
    double firstMs = 0;
    double gapMs = 0;
    double nextMaxMs = 0;
    double nextMeanMs = 0;
    double scrollP50Ms = 0;
    double scrollP99Ms = 0;
    double scrollMaxMs = 0;
    // CPU time of the client's window thread: what the step cost without the waits for a shared core.
    double nextCpuMaxMs = 0;
    double scrollCpuP99Ms = 0;
    double scrollCpuMaxMs = 0;
  };
  std::optional<Find> find;

  // From joining the room to the peak: what the flood's lines cost, transient
  // copies made while they arrived included.
  double addedBytes() const { return (hwmMiB - joinedMiB) * 1024.0 * 1024.0; }
  double addedPerLine() const { return lines > 0 ? addedBytes() / double(lines) : 0; }
  double ratio() const { return textBytes > 0 ? addedBytes() / textBytes : 0; }
};

// The FIND line's figures in the order it gives them.
using FindField = double Figures::Find::*;
constexpr std::array<FindField, 10> kFindFields = {
    &Figures::Find::firstMs,      &Figures::Find::gapMs,          &Figures::Find::nextMaxMs,
    &Figures::Find::nextMeanMs,   &Figures::Find::scrollP50Ms,    &Figures::Find::scrollP99Ms,
    &Figures::Find::scrollMaxMs,  &Figures::Find::nextCpuMaxMs,   &Figures::Find::scrollCpuP99Ms,
    &Figures::Find::scrollCpuMaxMs};

// The flood's lines the run kept, read back through the store from the
// history file somewhere under `dataFolder`: how many, if they are the
// flood's, in order; -1 (and why, on the error output) otherwise.
long storedFlood(const QString& dataFolder, const QString& address, int lines) {
  QDirIterator files(dataFolder, {QStringLiteral("history.sqlite3")}, QDir::Files, QDirIterator::Subdirectories);
  if (!files.hasNext()) {
    std::fprintf(stderr, "no history file under %s\n", qPrintable(dataFolder));
    return -1;
  }
  storage::SqliteHistoryStore store(QFileInfo(files.next()).path());
  const history::Conversation room = history::Conversation::room(address, bench::FloodServer::room());
  long found = 0;
  int expected = lines - 1;  // paging back goes from the newest
  std::int64_t before = history::kNewest;
  for (;;) {
    std::optional<history::HistoryPage> page;
    store.pageBefore(room, before, 5000, [&](history::HistoryPage answer) { page = std::move(answer); });
    while (!page) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    for (auto line = page->lines.crbegin(); line != page->lines.crend(); ++line) {
      if (line->nickname != QLatin1String("flooder")) continue;
      if (line->text != QStringLiteral("flooder: ") + bench::FloodServer::message(expected, lines)) {
        std::fprintf(stderr, "kept line %ld is not flood line %d: %s\n", found, expected, qPrintable(line->text));
        return -1;
      }
      --expected;
      ++found;
    }
    if (!page->hasEarlier || page->lines.isEmpty()) break;
    before = page->lines.first().id;
  }
  return found;
}

std::optional<Figures> runOnce(const QString& client, const QString& address, int lines, bool xvfb, bool history) {
  QTemporaryDir dataFolder;
  bench::FloodServer server(QHostAddress(address), lines, QStringLiteral("flooder"));
  if (!server.listen(kPort)) {
    std::fprintf(stderr, "cannot listen on %s:%d: %s\n", qPrintable(address), kPort,
                 qPrintable(server.errorString()));
    return std::nullopt;
  }
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("YARNEK_FLOOD_SERVER"), address);
  env.insert(QStringLiteral("YARNEK_FLOOD_SENDER"), QStringLiteral("flooder"));
  env.insert(QStringLiteral("YARNEK_FLOOD_LINES"), QString::number(lines));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), xvfb ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder.path());
  env.insert(QStringLiteral("YARNEK_HISTORY"), history ? QStringLiteral("on") : QStringLiteral("off"));
  process.setProcessEnvironment(env);
  // YARNEK_BENCH_VERBOSE=1 shows what the client says on its error output.
  process.setProcessChannelMode(qEnvironmentVariableIsSet("YARNEK_BENCH_VERBOSE") ? QProcess::ForwardedErrorChannel
                                                                                   : QProcess::SeparateChannels);
  // The remembered login (in the program's folder if it can write there)
  // only fills the fields the driver overwrites anyway.
  if (xvfb)
    process.start(QStringLiteral("xvfb-run"),
                  {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"), client});
  else
    process.start(client, {});

  QEventLoop loop;
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  if (process.state() != QProcess::NotRunning) {
    process.kill();
    process.waitForFinished();
    std::fprintf(stderr, "client timed out (%d lines)\n", lines);
    return std::nullopt;
  }
  const QString out = QString::fromUtf8(process.readAllStandardOutput());
  const QRegularExpressionMatch m = QRegularExpression(
      QStringLiteral("FLOOD cpu=([\\d.]+) flood_cpu=([\\d.]+) committed_cpu=([\\d.]+) index_cpu=([\\d.]+) "
                     "hwm_kib=(\\d+) rss_joined_kib=(\\d+) "
                     "rss_end_kib=(\\d+) lines=(\\d+) text_bytes=(\\d+) worst_gap_ms=([\\d.]+)")).match(out);
  if (!m.hasMatch() || !server.done()) {
    std::fprintf(stderr, "no result from the client:\n%s\n%s\n", qPrintable(out),
                 qPrintable(QString::fromUtf8(process.readAllStandardError())));
    return std::nullopt;
  }
  Figures f;
  f.wallSeconds = server.floodSeconds();
  f.cpuSeconds = m.captured(1).toDouble();
  f.floodCpuSeconds = m.captured(2).toDouble();
  f.committedCpuSeconds = m.captured(3).toDouble();
  f.indexCpuSeconds = m.captured(4).toDouble();
  f.hwmMiB = m.captured(5).toDouble() / 1024.0;
  f.joinedMiB = m.captured(6).toDouble() / 1024.0;
  f.endMiB = m.captured(7).toDouble() / 1024.0;
  f.lines = m.captured(8).toLong();
  f.textBytes = m.captured(9).toDouble();
  f.worstGapMs = m.captured(10).toDouble();
  if (history) {
    f.stored = storedFlood(dataFolder.path(), address, lines);
    if (f.stored != lines) return std::nullopt;
  }
  const QRegularExpressionMatch found = QRegularExpression(
      QStringLiteral("FIND first_ms=([\\d.]+) find_gap_ms=([\\d.]+) next_max_ms=([\\d.]+) next_mean_ms=([\\d.]+) "
                     "enters=\\d+ scrolled=\\d+ marked=\\d+ scroll_p50_ms=([\\d.]+) scroll_p99_ms=([\\d.]+) "
                     "scroll_max_ms=([\\d.]+) jumps=\\d+ next_cpu_max_ms=([\\d.]+) scroll_cpu_p99_ms=([\\d.]+) "
                     "scroll_cpu_max_ms=([\\d.]+)")).match(out);
  if (found.hasMatch()) {
    Figures::Find find;
    for (size_t i = 0; i < kFindFields.size(); ++i) find.*kFindFields[i] = found.captured(int(i) + 1).toDouble();
    f.find = find;
    // An Enter across half the transcript that left the view where it was did not show its match.
    const QRegularExpressionMatch moved =
        QRegularExpression(QStringLiteral("enters=(\\d+) scrolled=(\\d+)")).match(out);
    if (moved.captured(1) != moved.captured(2))
      std::fprintf(stderr, "only %s of %s Enters scrolled the view\n", qPrintable(moved.captured(2)),
                   qPrintable(moved.captured(1)));
  } else {
    std::fprintf(stderr, "no find figures from the client:\n%s\n%s\n", qPrintable(out),
                 qPrintable(QString::fromUtf8(process.readAllStandardError())));
  }
  return f;
}

// One run's find figures, or the median or worst of several, as one row.
struct FindRow {
  const char* display;
  const char* history;
  int lines;
  QString run;  // its number, "median" or "worst"
  Figures::Find find;
};


// Each figure on its own: the median and the worst need not come from one run.
Figures::Find summarise(const std::vector<Figures::Find>& runs, bool worst) {
  Figures::Find out;
  for (FindField field : kFindFields) {
    std::vector<double> values;
    for (const Figures::Find& f : runs) values.push_back(f.*field);
    std::sort(values.begin(), values.end());
    out.*field = worst ? values.back() : values[values.size() / 2];
  }
  return out;
}

void printFindTable(const std::vector<FindRow>& rows) {
  std::printf("\nfind and scroll after the flood (goals: Enter <= 50 ms, typing holds the window <= 100 ms, "
              "a jump paints within 16.7 ms; all in ms)\n");
  std::printf("%-9s %7s %8s %6s %9s %9s %10s %11s %9s %9s %9s %13s %13s %13s\n", "display", "history", "lines", "run", "first ms",
              "find gap", "Enter max", "Enter mean", "jump p50", "jump p99", "jump max", "Enter max CPU",
              "jump p99 CPU", "jump max CPU");
  for (const FindRow& r : rows)
    std::printf("%-9s %7s %8d %6s %9.1f %9.1f %10.2f %11.2f %9.2f %9.2f %9.2f %13.2f %13.2f %13.2f\n", r.display,
                r.history, r.lines, qPrintable(r.run), r.find.firstMs, r.find.gapMs, r.find.nextMaxMs, r.find.nextMeanMs,
                r.find.scrollP50Ms, r.find.scrollP99Ms, r.find.scrollMaxMs, r.find.nextCpuMaxMs,
                r.find.scrollCpuP99Ms, r.find.scrollCpuMaxMs);
  std::fflush(stdout);
}

QList<int> parseLines(const QString& list) {
  QList<int> out;
  for (const QString& n : list.split(u',', Qt::SkipEmptyParts)) out.append(n.toInt());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString address = QStringLiteral("127.0.0.20");
  QString client = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_flood_client"));
  QList<int> lineCounts = {10000, 100000};
  int runs = 3;
  QStringList displayNames = {QStringLiteral("offscreen"), QStringLiteral("xvfb")};
  QStringList historyNames = {QStringLiteral("off"), QStringLiteral("on")};
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == QLatin1String("--address")) address = args[i + 1];
    else if (args[i] == QLatin1String("--client")) client = args[i + 1];
    else if (args[i] == QLatin1String("--lines")) lineCounts = parseLines(args[i + 1]);
    else if (args[i] == QLatin1String("--runs")) runs = std::max(1, args[i + 1].toInt());
    else if (args[i] == QLatin1String("--display")) displayNames = args[i + 1].split(u',', Qt::SkipEmptyParts);
    else if (args[i] == QLatin1String("--history")) historyNames = args[i + 1].split(u',', Qt::SkipEmptyParts);
  }
  std::vector<bool> historyModes;
  if (historyNames.contains(QLatin1String("off"))) historyModes.push_back(false);
  if (historyNames.contains(QLatin1String("on"))) historyModes.push_back(true);
  std::vector<bool> displays;
  if (displayNames.contains(QLatin1String("offscreen"))) displays.push_back(false);
  if (displayNames.contains(QLatin1String("xvfb")) &&
      !QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
    displays.push_back(true);

  std::printf("%-9s %7s %8s %8s %9s %10s %12s %8s %8s %9s %10s %8s %8s %7s %7s %8s %8s %12s %10s %9s %8s\n",
              "display", "history",
              "lines", "wall s", "CPU s", "flood CPU", "CPU/100k s", "CPU x", "flood x", "peak MiB", "joined MiB",
              "end MiB", "B/line", "text B", "ratio", "shown", "stored", "worst gap ms", "to commit", "commit x",
              "index s");
  int failures = 0;
  std::vector<FindRow> findRows;
  for (bool xvfb : displays) {
    const char* display = xvfb ? "xvfb" : "offscreen";
    for (int lines : lineCounts) {
      std::optional<Figures> withoutHistory;  // what "x" compares with
      for (bool history : historyModes) {
        const char* mode = history ? "on" : "off";
        std::vector<Figures> results;
        std::vector<Figures::Find> finds;
        for (int r = 0; r < runs; ++r) {
          const std::optional<Figures> f = runOnce(client, address, lines, xvfb, history);
          if (!f) continue;
          results.push_back(*f);
          if (f->find) {
            finds.push_back(*f->find);
            findRows.push_back({display, mode, lines, QString::number(r + 1), *f->find});
          } else {
            ++failures;
          }
        }
        if (finds.size() > 1) {
          findRows.push_back({display, mode, lines, QStringLiteral("median"), summarise(finds, false)});
          findRows.push_back({display, mode, lines, QStringLiteral("worst"), summarise(finds, true)});
        }
        if (int(results.size()) < runs) ++failures;
        if (results.empty()) continue;
        std::sort(results.begin(), results.end(),
                  [](const Figures& a, const Figures& b) { return a.floodCpuSeconds < b.floodCpuSeconds; });
        const Figures& f = results[results.size() / 2];
        if (!history) withoutHistory = f;
        const double worstGap =
            std::max_element(results.begin(), results.end(), [](const Figures& a, const Figures& b) {
              return a.worstGapMs < b.worstGapMs;
            })->worstGapMs;
        const double worstRatio =
            std::max_element(results.begin(), results.end(), [](const Figures& a, const Figures& b) {
              return a.ratio() < b.ratio();
            })->ratio();
        const auto times = [&](double on, double off) { return withoutHistory && off > 0 ? on / off : 0.0; };
        std::printf(
            "%-9s %7s %8d %8.2f %9.3f %10.3f %12.3f %8.2f %8.2f %9.1f %10.1f %8.1f %8.1f %7.1f %7.2f %8ld %8ld "
            "%12.1f %10.3f %9.2f %8.3f\n",
            display, mode, lines, f.wallSeconds, f.cpuSeconds, f.floodCpuSeconds, f.floodCpuSeconds * 100000.0 / lines,
            times(f.cpuSeconds, withoutHistory ? withoutHistory->cpuSeconds : 0),
            times(f.floodCpuSeconds, withoutHistory ? withoutHistory->floodCpuSeconds : 0), f.hwmMiB, f.joinedMiB,
            f.endMiB, f.addedPerLine(), f.lines > 0 ? f.textBytes / double(f.lines) : 0.0, worstRatio, f.lines,
            f.stored, worstGap, f.committedCpuSeconds,
            times(f.committedCpuSeconds, withoutHistory ? withoutHistory->committedCpuSeconds : 0), f.indexCpuSeconds);
        std::fflush(stdout);
      }
    }
  }
  printFindTable(findRows);
  return failures == 0 ? 0 : 1;
}
