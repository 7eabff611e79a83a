// What open conversation windows cost while nothing happens: the real
// windows and logic (Qt toolkit, session on an unconnected socket,
// conversation table), the login window shown as at the program's start, and
// 0 or N conversation windows shown, each count in a child process of its own. After the windows have settled, the process
// sits in its event loop and the benchmark counts its CPU time and context
// switches (voluntary and involuntary, every thread of it; each one is a
// wake-up or a preemption).
//
//   bench_idle_conversations [--windows 0,40] [--seconds 10]
//
// Runs on the platform QT_QPA_PLATFORM names, offscreen if unset (use
// xvfb-run for a real X server). Prints per window count: CPU seconds per
// 10 s idle and context switches per second.

#include "process_stats.h"

#include "login/session.h"
#include "private/conversation_table.h"
#include "protocol/ignoring_receiver.h"
#include "ui/qt/qt_socket.h"
#include "ui/qt/qt_toolkit.h"

#include <QApplication>
#include <QStringList>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace yarnek;

constexpr std::chrono::milliseconds kSettle{1500};  // exposes, first paints, the caret's first blinks

long contextSwitches() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw + usage.ru_nivcsw;
}

// The child: opens the windows, lets them settle, then idles and reports.
int measure(int windows, int seconds) {
  static int argc = 1;
  static char name[] = "bench_idle_conversations";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  qtui::QtToolkit toolkit;
  qtui::QtSocket socket;
  toolkit.setSocket(&socket);
  IgnoringReceiver receiver;
  Session session(toolkit, socket, QStringLiteral("127.0.0.1"), receiver);
  ConversationTable table(toolkit, session);
  session.start();  // the login window, as the program always shows (its clock ticks each second)
  for (int i = 0; i < windows; ++i) table.OpenPrivateChat(QStringLiteral("peer%1").arg(i));
  toolkit.runEventsFor(kSettle);

  const double cpuBefore = bench::cpuSeconds();
  const long switchesBefore = contextSwitches();
  toolkit.runEventsFor(std::chrono::seconds(seconds));
  const double cpu = bench::cpuSeconds() - cpuBefore;
  const long switches = contextSwitches() - switchesBefore;

  std::printf("%-8d %-22.3f %.1f\n", windows, cpu * 10.0 / seconds, double(switches) / seconds);
  std::fflush(stdout);
  return 0;
}

std::vector<int> parseCounts(const char* text) {
  std::vector<int> counts;
  for (const QString& part : QString::fromLatin1(text).split(u',', Qt::SkipEmptyParts)) counts.push_back(part.toInt());
  return counts;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts = {0, 40};
  int seconds = 10;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--windows") == 0) counts = parseCounts(argv[i + 1]);
    else if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(1, std::atoi(argv[i + 1]));
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);  // keeps the caller's choice

  std::printf("idle for %d s on %s\n", seconds, std::getenv("QT_QPA_PLATFORM"));
  std::printf("%-8s %-22s %s\n", "windows", "cpu_s_per_10s_idle", "context_switches_per_s");
  std::fflush(stdout);
  for (int windows : counts) {
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) std::_Exit(measure(windows, seconds));
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "the run with %d windows failed\n", windows);
      return 1;
    }
  }
  return 0;
}
