#include "ui/qt/transcript/earlier_lines.h"

#include <QLocale>

#include <algorithm>

namespace yarnek::qtui {
namespace {

// A divider is one run, in the plain look: the view draws it muted anyway.
const TranscriptLines::Run kDividerRun(0, TranscriptLines::Look{});

QString dayName(QDate day) { return QLocale::system().toString(day, QLocale::LongFormat); }

}  // namespace

EarlierLines::Place EarlierLines::placeOf(qsizetype line) const {
  const qsizetype at = order_ - 1 - line;
  const auto after = std::lower_bound(dividers_.begin(), dividers_.end(), at,
                                      [](const Divider& divider, qsizetype a) { return divider.at < a; });
  if (after != dividers_.end() && after->at == at) return {&*after, 0};
  return {nullptr, at - qsizetype(after - dividers_.begin())};
}

bool EarlierLines::isDivider(qsizetype line) const { return placeOf(line).divider != nullptr; }

QString EarlierLines::lineText(qsizetype line) const {
  const Place place = placeOf(line);
  return place.divider ? dayName(place.divider->day) : store_.lineText(place.stored);
}

qsizetype EarlierLines::lineLength(qsizetype line) const {
  const Place place = placeOf(line);
  return place.divider ? dayName(place.divider->day).size() : store_.lineLength(place.stored);
}

std::span<const TranscriptLines::Run> EarlierLines::runs(qsizetype line) const {
  const Place place = placeOf(line);
  return place.divider ? std::span<const TranscriptLines::Run>(&kDividerRun, 1) : store_.runs(place.stored);
}

QDateTime EarlierLines::written(qsizetype line) const {
  const Place place = placeOf(line);
  return place.divider ? QDateTime() : QDateTime::fromMSecsSinceEpoch(written_[place.stored]);
}

EarlierLines::Added EarlierLines::prepend(const std::vector<EarlierLine>& page, QDate belowDay) {
  Added added;
  if (page.empty()) return added;
  const qsizetype before = order_;
  if (order_ > 0) {
    // The top divider goes back on only if the page begins another day.
    dividers_.pop_back();
    --order_;
    added.topReplaced = true;
  }
  // The page is read into lines first, as the transcript reads text, so a
  // line break inside a line's text makes two lines, both written then.
  TranscriptLines lines;
  std::vector<qsizetype> sourceOf;
  for (size_t i = 0; i < page.size(); ++i) {
    const EarlierLine& line = page[i];
    const qsizetype length = line.text.size();
    if (line.runs.empty()) lines.append(line.text, {});
    for (size_t r = 0; r < line.runs.size(); ++r) {
      const qsizetype start = std::clamp<qsizetype>(line.runs[r].start(), 0, length);
      const qsizetype end = r + 1 < line.runs.size() ? std::clamp<qsizetype>(line.runs[r + 1].start(), start, length) : length;
      lines.append(QStringView(line.text).sliced(start, end - start), line.runs[r].look());
    }
    lines.append(u"\r\n", {});
    sourceOf.resize(size_t(lines.lineCount() - 1), qsizetype(i));
  }
  for (qsizetype line = lines.lineCount() - 2; line >= 0; --line) {
    const QDateTime& written = page[size_t(sourceOf[size_t(line)])].written;
    const QDate day = written.toLocalTime().date();
    if (topDay_.isValid() ? day != topDay_ : belowDay.isValid() && day != belowDay)
      pushDivider(topDay_.isValid() ? topDay_ : belowDay);
    pushLine(lines, line, written.toMSecsSinceEpoch());
    topDay_ = day;
  }
  pushDivider(topDay_);
  added.lines = order_ - before;
  return added;
}

void EarlierLines::pushLine(const TranscriptLines& page, qsizetype line, qint64 written) {
  const QString text = page.lineText(line);
  const std::span<const TranscriptLines::Run> runs = page.runs(line);
  for (size_t r = 0; r < runs.size(); ++r) {
    const qsizetype end = r + 1 < runs.size() ? runs[r + 1].start() : text.size();
    store_.append(QStringView(text).sliced(runs[r].start(), end - runs[r].start()), runs[r].look());
  }
  store_.append(u"\r\n", {});
  written_.push_back(written);
  ++order_;
}

void EarlierLines::pushDivider(QDate day) {
  dividers_.push_back({order_, day});
  ++order_;
}

void EarlierLines::clear() {
  store_.clear();
  written_.clear();
  dividers_.clear();
  order_ = 0;
  topDay_ = {};
}

}  // namespace yarnek::qtui
