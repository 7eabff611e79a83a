#include "transcript_find_probe.h"

#include "flood_find_words.h"
#include "process_stats.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace yarnek::bench {
namespace {

// A brisk typist: the search of the letters before has not finished when the next comes.
constexpr qint64 kKeystrokeMs = 100;
constexpr qint64 kActivateMs = 2000;
constexpr qint64 kBarMs = 5000;
// Reading a million lines takes well under a second; this only stops a run that went wrong.
constexpr qint64 kSearchMs = 60000;
constexpr int kEnters = 30;
constexpr int kJumps = 200;

void press(QWidget* to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
  // Not spontaneous: Qt offers it to the window's shortcuts first, as it does a real key.
  QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
  QCoreApplication::sendEvent(to, &down);
  QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
  QCoreApplication::sendEvent(to, &up);
}

// A complete count, "2 of 3"; not "2 of 3+" (lines still being read) nor "…".
bool parseCount(const QString& count, int& ordinal, int& total) {
  static const QRegularExpression complete(QStringLiteral("^(\\d+) of (\\d+)$"));
  const QRegularExpressionMatch m = complete.match(count);
  if (!m.hasMatch()) return false;
  ordinal = m.captured(1).toInt();
  total = m.captured(2).toInt();
  return true;
}

// Wall and CPU time of one step: on a shared machine a slow step that cost
// little CPU was waiting for the core, not working.
class StepClock {
 public:
  StepClock() : wall_(monotonicNanoseconds()), cpu_(threadCpuNanoseconds()) {}
  double wallMs() const { return double(monotonicNanoseconds() - wall_) / 1e6; }
  double cpuMs() const { return double(threadCpuNanoseconds() - cpu_) / 1e6; }

 private:
  std::int64_t wall_;
  std::int64_t cpu_;
};

// The nearest-rank percentile.
double percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const size_t rank = size_t(std::ceil(fraction * double(samples.size())));
  return samples[std::clamp<size_t>(rank, 1, samples.size()) - 1];
}

}  // namespace

TranscriptFindProbe::TranscriptFindProbe(QWidget* chatWindow) : chat_(chatWindow) {
  transcript_ = chat_->findChild<QAbstractScrollArea*>(QStringLiteral("txtChat"));
  if (!transcript_) {
    fail(QStringLiteral("the room window has no txtChat"));
    return;
  }
  transcript_->viewport()->installEventFilter(this);
  go(Step::Activate);
}

void TranscriptFindProbe::fail(const QString& why) {
  error_ = why;
  step_ = Step::Done;
}

void TranscriptFindProbe::go(Step step) {
  step_ = step;
  inStep_.start();
  typed_ = 0;
  switch (step) {
    case Step::Activate:
      chat_->activateWindow();
      break;
    case Step::OpenBar:
    case Step::ReopenBar:
      // Ctrl+F where the keyboard is, as the user would press it; the bar
      // that is open already takes the focus again, its text selected.
      press(chat_->focusWidget() ? chat_->focusWidget() : chat_, Qt::Key_F, Qt::ControlModifier);
      break;
    case Step::Scroll:
      press(txtFind_, Qt::Key_Escape);
      break;
    default:
      break;
  }
}

bool TranscriptFindProbe::onTick(qint64 lateNs) {
  if (step_ >= Step::TypeFirst && step_ <= Step::WaitMarked) findLateNs_ = std::max(findLateNs_, lateNs);
  switch (step_) {
    case Step::Activate:
      if (chat_->isActiveWindow() || inStep_.elapsed() > kActivateMs) go(Step::OpenBar);
      break;
    case Step::OpenBar:
      txtFind_ = chat_->findChild<QLineEdit*>(QStringLiteral("txtFind"));
      lblFindCount_ = chat_->findChild<QLabel*>(QStringLiteral("lblFindCount"));
      if (txtFind_ && lblFindCount_ && txtFind_->isVisible() && chat_->focusWidget() == txtFind_)
        go(Step::TypeFirst);
      else if (inStep_.elapsed() > kBarMs)
        fail(QStringLiteral("Ctrl+F did not open the find bar"));
      break;
    case Step::TypeFirst:
      if (typeInto(kFirstLineWord)) go(Step::WaitFirst);
      break;
    case Step::WaitFirst:
      if (firstMs_ >= 0)  // the event filter saw the match painted
        go(Step::ReopenBar);
      else if (inStep_.elapsed() > kSearchMs)
        fail(QStringLiteral("the first line's word was not found: ") + lblFindCount_->text());
      break;
    case Step::ReopenBar:
      if (chat_->focusWidget() == txtFind_ && txtFind_->selectedText() == txtFind_->text())
        go(Step::TypeMarked);
      else if (inStep_.elapsed() > kBarMs)
        fail(QStringLiteral("Ctrl+F did not select the text to find"));
      break;
    case Step::TypeMarked:
      if (typeInto(kMarkedLinesWord)) go(Step::WaitMarked);
      break;
    case Step::WaitMarked:
      if (parseCount(lblFindCount_->text(), expectedOrdinal_, marked_))
        go(Step::Enter);
      else if (inStep_.elapsed() > kSearchMs)
        fail(QStringLiteral("the marked lines were not counted: ") + lblFindCount_->text());
      break;
    case Step::Enter:
      pressEnter();
      if (step_ == Step::Enter && int(enterMs_.size()) == kEnters) go(Step::Scroll);
      break;
    case Step::Scroll:
      if (txtFind_->isVisible()) {
        fail(QStringLiteral("Esc did not close the find bar"));
        break;
      }
      jumpAndPaint();
      if (int(jumpMs_.size()) == kJumps) step_ = Step::Done;
      break;
    case Step::Done:
      break;
  }
  return step_ == Step::Done;
}

bool TranscriptFindProbe::typeInto(QLatin1String word) {
  if (typed_ > 0 && sinceKey_.elapsed() < kKeystrokeMs) return false;
  const QChar letter = QLatin1Char(word[typed_]);
  sinceKey_.start();
  press(txtFind_, Qt::Key_A + (letter.unicode() - u'a'), Qt::NoModifier, QString(letter));
  ++typed_;
  if (typed_ < word.size()) return false;
  sinceLastLetter_ = sinceKey_;
  return true;
}

bool TranscriptFindProbe::eventFilter(QObject* watched, QEvent* event) {
  // The first paint that shows the only match: the count says so and the view has scrolled to it.
  // Only noted: keys sent from inside a paint would run the find bar in the middle of it.
  if (step_ == Step::WaitFirst && firstMs_ < 0 && event->type() == QEvent::Paint &&
      watched == transcript_->viewport() && lblFindCount_->text() == QLatin1String("1 of 1"))
    firstMs_ = double(sinceLastLetter_.nsecsElapsed()) / 1e6;
  return false;
}

void TranscriptFindProbe::pressEnter() {
  QScrollBar* bar = transcript_->verticalScrollBar();
  const int before = bar->value();
  const StepClock clock;
  press(txtFind_, Qt::Key_Return);
  transcript_->viewport()->repaint();
  enterMs_.push_back(clock.wallMs());
  enterCpuMs_.push_back(clock.cpuMs());
  if (bar->value() != before) ++scrolled_;
  int ordinal = 0, total = 0;
  const int expected = expectedOrdinal_ % marked_ + 1;
  if (!parseCount(lblFindCount_->text(), ordinal, total) || ordinal != expected || total != marked_) {
    fail(QStringLiteral("Enter showed \"%1\", not %2 of %3").arg(lblFindCount_->text()).arg(expected).arg(marked_));
    return;
  }
  expectedOrdinal_ = expected;
}

void TranscriptFindProbe::jumpAndPaint() {
  QScrollBar* bar = transcript_->verticalScrollBar();
  const int to = std::uniform_int_distribution<int>(0, bar->maximum())(places_);
  const StepClock clock;
  bar->setValue(to);
  transcript_->viewport()->repaint();
  jumpMs_.push_back(clock.wallMs());
  jumpCpuMs_.push_back(clock.cpuMs());
}

QString TranscriptFindProbe::figuresLine() const {
  const double enterMean =
      enterMs_.empty() ? 0 : std::accumulate(enterMs_.begin(), enterMs_.end(), 0.0) / double(enterMs_.size());
  return QStringLiteral(
             "FIND first_ms=%1 find_gap_ms=%2 next_max_ms=%3 next_mean_ms=%4 enters=%5 scrolled=%6 marked=%7 "
             "scroll_p50_ms=%8 scroll_p99_ms=%9 scroll_max_ms=%10 jumps=%11 next_cpu_max_ms=%12 "
             "scroll_cpu_p99_ms=%13 scroll_cpu_max_ms=%14")
      .arg(firstMs_, 0, 'f', 2)
      .arg(std::max(0.0, double(findLateNs_) / 1e6), 0, 'f', 1)
      .arg(percentile(enterMs_, 1.0), 0, 'f', 2)
      .arg(enterMean, 0, 'f', 2)
      .arg(enterMs_.size())
      .arg(scrolled_)
      .arg(marked_)
      .arg(percentile(jumpMs_, 0.5), 0, 'f', 2)
      .arg(percentile(jumpMs_, 0.99), 0, 'f', 2)
      .arg(percentile(jumpMs_, 1.0), 0, 'f', 2)
      .arg(jumpMs_.size())
      .arg(percentile(enterCpuMs_, 1.0), 0, 'f', 2)
      .arg(percentile(jumpCpuMs_, 0.99), 0, 'f', 2)
      .arg(percentile(jumpCpuMs_, 1.0), 0, 'f', 2);
}

}  // namespace yarnek::bench
