// Appending chat lines to a real transcript widget (offscreen, shown, at the
// room window's transcript size) through the transcript writer, the way a
// flood of room messages reaches it: a burst of lines per arrival, then the
// event loop runs (layout, scrolling, painting). Prints the cost per line
// around line 1k, 10k and 100k, and the memory held at 100k lines; once with
// plain lines, once with a web address in every line (found as the shown
// lines are laid out).
//
// The widget runs in a child process of its own, so its memory figures do not mix with the parent's.
//
//   bench_transcript [lines]        default 100000 lines

#include "process_stats.h"

#include "chat/transcript_writers.h"
#include "ui/qt/transcript/transcript_view.h"
#include "ui/qt/windows/ui_font.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace yarnek;

constexpr int kLinesPerArrival = 50;
constexpr int kWindow = 2000;  // lines timed around each mark

struct Kind {
  const char* name;
  std::function<std::unique_ptr<QWidget>()> make;
  bool links = false;  // every line ends with a web address
};

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = {
      {"transcript view", [] { return std::make_unique<qtui::TranscriptView>(); }},
      {"transcript view, a link a line", [] { return std::make_unique<qtui::TranscriptView>(); }, true},
  };
  return all;
}

struct Result {
  double nsPerLineAt[3] = {};  // around 1k, 10k, last
  double totalSeconds = 0;
  double cpuSeconds = 0;
  long rssBeforeKiB = 0;
  long rssAfterKiB = 0;
  long peakKiB = 0;
  long long textLength = 0;
};

Result run(const Kind& kind, int lines) {
  Result result;
  result.rssBeforeKiB = bench::residentKiB();
  std::unique_ptr<QWidget> widget = kind.make();
  auto* box = dynamic_cast<ui::RichTextBox*>(widget.get());
  widget->setFont(qtui::windowFont());
  widget->resize(369, 241);  // the room window's transcript at 96 DPI
  widget->show();
  QApplication::processEvents();

  const int marks[3] = {1000, 10000, lines - kWindow};
  QElapsedTimer markTimer;
  int markIndex = -1;
  const QString nick = QStringLiteral("flooder");
  const double cpuStart = bench::cpuSeconds();
  QElapsedTimer total;
  total.start();
  for (int i = 0; i < lines; ++i) {
    for (int m = 0; m < 3; ++m)
      if (i == marks[m]) {
        markIndex = m;
        markTimer.start();
      }
    QString message = QStringLiteral("message number ");
    message += QString::number(i);
    message += QStringLiteral(" of the flood, short as chat lines go");
    if (kind.links) message += QStringLiteral(" https://example.com/") + QString::number(i);
    AddChatLine(*box, nick, message, false);
    if ((i + 1) % kLinesPerArrival == 0) QApplication::processEvents();
    if (markIndex >= 0 && i + 1 == marks[markIndex] + kWindow) {
      result.nsPerLineAt[markIndex] = double(markTimer.nsecsElapsed()) / kWindow;
      markIndex = -1;
    }
  }
  QApplication::processEvents();
  result.totalSeconds = double(total.nsecsElapsed()) / 1e9;
  result.cpuSeconds = bench::cpuSeconds() - cpuStart;
  result.rssAfterKiB = bench::residentKiB();
  result.peakKiB = bench::peakResidentKiB();
  result.textLength = box->textLength();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
  if (lines < 10000 + kWindow) {
    std::fprintf(stderr, "at least %d lines\n", 10000 + kWindow);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

  std::printf("%-32s %10s %10s %10s %9s %9s %12s %12s\n", "widget (ns per line around)", "1k", "10k",
              std::to_string(lines / 1000).append("k").c_str(), "wall s", "CPU s", "RSS +MiB", "peak MiB");
  for (const Kind& kind : kinds()) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return 1;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      close(pipeFds[0]);
      int qtArgc = 1;
      QApplication app(qtArgc, argv);
      const Result r = run(kind, lines);
      if (write(pipeFds[1], &r, sizeof r) != ssize_t(sizeof r)) _exit(1);
      _exit(0);  // skip tearing down 100k lines: not what is measured
    }
    close(pipeFds[1]);
    Result r;
    const bool ok = read(pipeFds[0], &r, sizeof r) == ssize_t(sizeof r);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!ok) {
      std::printf("%-32s failed\n", kind.name);
      continue;
    }
    std::printf("%-32s %10.0f %10.0f %10.0f %9.2f %9.2f %12.1f %12.1f\n", kind.name, r.nsPerLineAt[0],
                r.nsPerLineAt[1], r.nsPerLineAt[2], r.totalSeconds, r.cpuSeconds,
                double(r.rssAfterKiB - r.rssBeforeKiB) / 1024.0, double(r.peakKiB) / 1024.0);
  }
  return 0;
}
