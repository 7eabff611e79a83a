#pragma once
// The flood client's second half: once the flood is in, it finds and scrolls
// in the room window's transcript as a user would, with key events through
// the window's own find bar and the transcript's own scroll bar, and times
// what the user waits for:
//
// - the first line's word (kFirstLineWord): Ctrl+F, the word typed a letter
//   every 100 ms; from the last letter until the view paints with the count
//   at "1 of 1";
// - kMarkedLinesWord (in the first, the middle and the last line) typed over
//   it; the longest the event loop was held up from the first letter of the
//   first word until this one's count was complete;
// - Enter from match to match across the transcript: each Enter until its
//   match is current ("2 of 3") and painted in view;
// - the scroll bar set to random places over the whole transcript (a fixed
//   seed), each followed by a synchronous paint of the view.
//
// One step a tick of the driver's 10 ms timer, so the program's own events
// run between steps as they would between a user's keystrokes.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <random>
#include <vector>

class QAbstractScrollArea;
class QLabel;
class QLineEdit;
class QWidget;

namespace yarnek::bench {

class TranscriptFindProbe : public QObject {
 public:
  explicit TranscriptFindProbe(QWidget* chatWindow);

  // A tick of the driver's timer that came `lateNs` after it was due. True
  // once every figure is taken or the probe gave up (see error()).
  bool onTick(qint64 lateNs);
  QString error() const { return error_; }
  // "FIND first_ms=<ms> find_gap_ms=<ms> next_max_ms=<ms> next_mean_ms=<ms>
  //  enters=<n> scrolled=<n> marked=<n> scroll_p50_ms=<ms> scroll_p99_ms=<ms> scroll_max_ms=<ms> jumps=<n>
  //  next_cpu_max_ms=<ms> scroll_cpu_p99_ms=<ms> scroll_cpu_max_ms=<ms>": the times are wall
  //  times, the last three what the steps cost in CPU time of the window's thread.
  QString figuresLine() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Step { Activate, OpenBar, TypeFirst, WaitFirst, ReopenBar, TypeMarked, WaitMarked, Enter, Scroll, Done };

  void fail(const QString& why);
  void go(Step step);
  // Types the next letter of `word` when a user would; true once all are typed.
  bool typeInto(QLatin1String word);
  void pressEnter();
  void jumpAndPaint();

  QWidget* chat_;
  QAbstractScrollArea* transcript_ = nullptr;
  QPointer<QLineEdit> txtFind_;
  QPointer<QLabel> lblFindCount_;
  Step step_ = Step::Activate;
  QElapsedTimer inStep_;
  QElapsedTimer sinceKey_;
  QElapsedTimer sinceLastLetter_;
  qsizetype typed_ = 0;
  QString error_;

  double firstMs_ = -1;
  qint64 findLateNs_ = 0;  // the latest tick from the first letter until the second count was complete
  int marked_ = 0;
  int expectedOrdinal_ = 0;
  std::vector<double> enterMs_;
  std::vector<double> enterCpuMs_;
  int scrolled_ = 0;  // Enters that moved the scroll bar
  std::vector<double> jumpMs_;
  std::vector<double> jumpCpuMs_;
  std::mt19937 places_{20261216};
};

}  // namespace yarnek::bench
