#pragma once
// Lines from before the transcript's own, shown above them on request (a page
// at a time, each older than the last), with a divider naming the day above
// the first line of each day and between them and the first of the
// transcript's own lines when that is another day.
//
// Pages only ever go on top, so the lines are kept newest first: adding a page
// appends to the compact store (TranscriptLines) and never moves what is
// there, and a line's place counted from the bottom never changes. Dividers
// are not stored as text: there are a few a day at most, kept as places in that
// bottom-up order, and named when read. The divider at the top always names
// the top line's day; when the next page carries on that day, it goes.

#include "ui/qt/transcript/transcript_lines.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <span>
#include <vector>

namespace yarnek::qtui {

// One earlier line as it was shown: when, its text without the line break,
// and where each run of one bold flag and colour begins (none: all in the
// transcript's plain look).
struct EarlierLine {
  QDateTime written;
  QString text;
  std::vector<TranscriptLines::Run> runs;
};

class EarlierLines {
 public:
  // What a page changed: how many lines (dividers counted) went on top, and
  // whether the divider that was at the top was put back in its place
  // (anything kept for it belongs to whatever is there now).
  struct Added {
    qsizetype lines = 0;
    bool topReplaced = false;
  };

  // Lines counted from the top, dividers included.
  qsizetype count() const { return order_; }
  bool isDivider(qsizetype line) const;
  QString lineText(qsizetype line) const;
  qsizetype lineLength(qsizetype line) const;
  std::span<const TranscriptLines::Run> runs(qsizetype line) const;
  // When the line was written; not valid for a divider.
  QDateTime written(qsizetype line) const;

  // Puts `page` (oldest first) above the lines there are. `belowDay` is the
  // day of the line under them all, the first of the transcript's own.
  // A line break in a line's text breaks it there, as it did when shown.
  Added prepend(const std::vector<EarlierLine>& page, QDate belowDay);
  void clear();

 private:
  // A divider's place in the bottom-up order and the day it names.
  struct Divider {
    qsizetype at;
    QDate day;
  };
  // A line's place in the bottom-up order, and the divider there or else
  // where its text is in store_.
  struct Place {
    const Divider* divider = nullptr;
    qsizetype stored = 0;
  };

  Place placeOf(qsizetype line) const;
  void pushLine(const TranscriptLines& page, qsizetype line, qint64 written);
  void pushDivider(QDate day);

  TranscriptLines store_;  // the lines newest first, without the dividers
  QList<qint64> written_;  // per stored line, milliseconds since the epoch
  std::vector<Divider> dividers_;
  qsizetype order_ = 0;  // lines and dividers
  QDate topDay_;         // of the top line, not counting its divider
};

}  // namespace yarnek::qtui
