// Finding in a transcript of a million lines, on the real view shown
// offscreen at the room window's transcript size, the reader at the bottom:
//
// - BM_FindMatchingTheFirstLine: the text is typed into the find box and
//   only the first line holds it, so every line is read before the match is
//   chosen (the one nearest the view is the first). "typing ms" is what the
//   keystroke itself costs, "longest turn ms" the longest the window waits
//   between two events while the lines are read; the time is until the match
//   is chosen and counted.
// - BM_FindNextAcrossTheTranscript: the first and the last line hold the
//   text; each Enter jumps from one end of the transcript to the other and
//   scrolls there.
//
//   QT_QPA_PLATFORM=offscreen bench_transcript_find

#include "ui/qt/transcript/transcript_view.h"
#include "ui/qt/windows/ui_font.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <memory>

namespace yarnek::qtui {
namespace {

constexpr int kLines = 1000000;

void appendLine(TranscriptView& view, const QString& text) {
  view.setSelStart(view.textLength());
  view.setSelBold(true);
  view.setSelColor(ui::Blue);
  view.setSelText(QStringLiteral("flooder: "));
  view.setSelBold(false);
  view.setSelColor(ui::Black);
  view.setSelText(text + QStringLiteral("\r\n"));
}

// A shown view of a million lines, the text to find in the first one and,
// if asked, in the last one too.
std::unique_ptr<TranscriptView> millionLines(bool lastLineToo) {
  auto view = std::make_unique<TranscriptView>();
  view->setFont(windowFont());
  view->resize(369, 241);
  view->show();
  for (int i = 0; i < kLines; ++i) {
    const bool holds = i == 0 || (lastLineToo && i == kLines - 1);
    appendLine(*view, QStringLiteral("message number %1 of the flood, short as chat lines go%2")
                          .arg(i)
                          .arg(holds ? QStringLiteral(" NeedLe") : QString()));
    if (i % 1000 == 999) QApplication::processEvents();
  }
  QApplication::processEvents();
  view->openFind();
  return view;
}

// Made by the first benchmark, on the main thread as every benchmark runs.
void ensureApplication() {
  static int argc = 1;
  static char name[] = "bench_transcript_find";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  new QApplication(argc, argv);  // lives as long as the process
}

QLineEdit* findBox(TranscriptView& view) { return view.findChild<QLineEdit*>(QStringLiteral("txtFind")); }

bool settled(const TranscriptView& view) { return view.search()->complete() && view.search()->hasCurrent(); }

void BM_FindMatchingTheFirstLine(benchmark::State& state) {
  ensureApplication();
  static const std::unique_ptr<TranscriptView> view = millionLines(false);
  QLineEdit* box = findBox(*view);
  double typingMs = 0, longestTurnMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    box->clear();
    QApplication::processEvents();
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    box->setText(QStringLiteral("needle"));
    typingMs = std::max(typingMs, clock.nsecsElapsed() / 1e6);
    while (!settled(*view)) {
      QElapsedTimer turn;
      turn.start();
      QApplication::processEvents(QEventLoop::AllEvents);
      longestTurnMs = std::max(longestTurnMs, turn.nsecsElapsed() / 1e6);
    }
  }
  if (view->search()->current() != TextPoint{0, 63}) state.SkipWithError("the wrong match was chosen");
  state.counters["typing ms"] = typingMs;
  state.counters["longest turn ms"] = longestTurnMs;
  state.counters["lines"] = double(view->lines().lineCount() - 1);
}
BENCHMARK(BM_FindMatchingTheFirstLine)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FindNextAcrossTheTranscript(benchmark::State& state) {
  ensureApplication();
  static const std::unique_ptr<TranscriptView> view = millionLines(true);
  QLineEdit* box = findBox(*view);
  box->setText(QStringLiteral("needle"));
  while (!settled(*view)) QApplication::processEvents();
  qsizetype line = view->search()->current().line;
  double longestMs = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    longestMs = std::max(longestMs, clock.nsecsElapsed() / 1e6);
    if (view->search()->current().line == line) state.SkipWithError("Enter did not move");
    line = view->search()->current().line;
    state.PauseTiming();
    QApplication::processEvents();  // painted, as the user would see it
    state.ResumeTiming();
  }
  state.counters["longest ms"] = longestMs;
}
BENCHMARK(BM_FindNextAcrossTheTranscript)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
}  // namespace yarnek::qtui

BENCHMARK_MAIN();
