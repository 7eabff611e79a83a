// Paging back through a million earlier lines in the real transcript view,
// offscreen: pages of 200 chat lines, one every 30 seconds (so a day divider
// every 2,880 lines), each put on top of the one before, as a reader asking
// again and again would. For each page it times putting it on top and
// painting the view (which must not move), then scrolling to the page's top
// and painting it (its lines are laid out then): per 100,000 lines and in
// all, the median and the worst in milliseconds, with the resident memory
// and how many lines were ever laid out.
//
//   QT_QPA_PLATFORM=offscreen bench_earlier_pages [total lines, default 1000000]

#include "process_stats.h"

#include "ui/qt/transcript/earlier_lines.h"
#include "ui/qt/transcript/transcript_view.h"

#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace yarnek;

constexpr int kPageLines = 200;
constexpr int kOwnLines = 50;
constexpr qint64 kSecondsApart = 30;
const char* const kNicks[] = {"alice", "bob", "carol", "dave", "erin"};
const ui::Colour kColours[] = {ui::Blue, ui::Red, ui::Green, 0x800080, 0x008080};

// The page just older than `newest`: the lines of one hour and forty minutes.
std::vector<qtui::EarlierLine> pageBefore(const QDateTime& newest, qint64 firstNumber) {
  std::vector<qtui::EarlierLine> page(kPageLines);
  for (int i = 0; i < kPageLines; ++i) {
    const qint64 number = firstNumber + (kPageLines - 1 - i);
    const QString nick = QString::fromLatin1(kNicks[number % 5]);
    qtui::EarlierLine& line = page[size_t(i)];
    line.written = newest.addSecs(-kSecondsApart * (kPageLines - i));
    line.text = nick + QStringLiteral(": this is earlier line %1, said a while ago, see https://example.org/%2").arg(number).arg(number % 97);
    line.runs = {qtui::TranscriptLines::Run(0, {true, kColours[number % 5]}),
                 qtui::TranscriptLines::Run(quint32(nick.size() + 2), {false, ui::Black})};
  }
  return page;
}

struct Figures {
  std::vector<double> onTop;  // put on top, then painted
  std::vector<double> shown;  // scrolled to its top, then painted
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}
double worst(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

double milliseconds(std::int64_t from) { return double(bench::monotonicNanoseconds() - from) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const qint64 total = argc > 1 ? std::atoll(argv[1]) : 1'000'000;

  qtui::TranscriptView view;
  view.resize(640, 480);
  view.show();
  for (int i = 0; i < kOwnLines; ++i) view.setSelText(QStringLiteral("ann: a line of today, number %1\r\n").arg(i));
  QApplication::processEvents();
  view.setEarlierAvailable(true);
  QScrollBar* bar = view.verticalScrollBar();

  std::printf("%12s %21s %21s %10s %12s\n", "lines", "on top + paint ms", "scroll up + paint ms", "RSS MiB",
              "laid out");
  std::printf("%12s %10s %10s %10s %10s\n", "", "median", "worst", "median", "worst");
  Figures all, stretch;
  QDateTime oldest = QDateTime::currentDateTime();
  const long residentBefore = bench::residentKiB();
  for (qint64 loaded = 0; loaded < total; loaded += kPageLines) {
    const std::vector<qtui::EarlierLine> page = pageBefore(oldest, loaded);
    oldest = page.front().written;

    std::int64_t start = bench::monotonicNanoseconds();
    view.prependEarlier(page, loaded + kPageLines < total);
    view.viewport()->repaint();
    stretch.onTop.push_back(milliseconds(start));

    start = bench::monotonicNanoseconds();
    bar->setValue(0);
    view.viewport()->repaint();
    stretch.shown.push_back(milliseconds(start));
    // The view's once-a-frame refresh, when it is due, as between a reader's clicks.
    QApplication::processEvents();

    if ((loaded + kPageLines) % 100'000 == 0 || loaded + kPageLines >= total) {
      std::printf("%12lld %10.3f %10.3f %10.3f %10.3f %10.1f %12lld\n", static_cast<long long>(loaded + kPageLines),
                  median(stretch.onTop), worst(stretch.onTop), median(stretch.shown), worst(stretch.shown),
                  double(bench::residentKiB()) / 1024.0, static_cast<long long>(view.laidOutLines()));
      all.onTop.insert(all.onTop.end(), stretch.onTop.begin(), stretch.onTop.end());
      all.shown.insert(all.shown.end(), stretch.shown.begin(), stretch.shown.end());
      stretch = {};
    }
  }
  const qint64 shownLines = view.shownLines().lineCount();
  std::printf("%12s %10.3f %10.3f %10.3f %10.3f\n", "all pages", median(all.onTop), worst(all.onTop),
              median(all.shown), worst(all.shown));
  std::printf("%lld lines shown (dividers included), %.1f bytes a line beyond the view with its own lines\n",
              static_cast<long long>(shownLines),
              double(bench::residentKiB() - residentBefore) * 1024.0 / double(std::max<qint64>(1, shownLines)));
  return 0;
}
