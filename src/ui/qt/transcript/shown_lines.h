#pragma once
// What a transcript view shows, line by line from the top: the earlier lines
// asked for (EarlierLines), then the transcript's own (the logic's text, which
// text() and every position the logic uses count alone), and when each was
// written. The find bar, copying and drawing read lines through this; a
// screen reader's offsets and the logic's stay on the transcript's own text.

#include "ui/qt/transcript/earlier_lines.h"
#include "ui/qt/transcript/transcript_lines.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <span>

namespace yarnek::qtui {

class ShownLines {
 public:
  explicit ShownLines(const TranscriptLines& own) : own_(own) {}
  ShownLines(const ShownLines&) = delete;
  ShownLines& operator=(const ShownLines&) = delete;

  const TranscriptLines& own() const { return own_; }
  EarlierLines& earlier() { return earlier_; }
  const EarlierLines& earlier() const { return earlier_; }
  // The first of the transcript's own lines; the earlier ones lie above it.
  qsizetype firstOwn() const { return earlier_.count(); }

  qsizetype lineCount() const { return earlier_.count() + own_.lineCount(); }
  bool isEarlier(qsizetype line) const { return line < firstOwn(); }
  bool isDivider(qsizetype line) const { return isEarlier(line) && earlier_.isDivider(line); }
  QString lineText(qsizetype line) const;
  qsizetype lineLength(qsizetype line) const;
  std::span<const TranscriptLines::Run> runs(qsizetype line) const;
  // Not valid for a divider, nor for the open last line before text came to it.
  QDateTime written(qsizetype line) const;

  // The transcript's own text grew: the lines that got their first text now
  // were written `now`.
  void ownWritten(const QDateTime& now);
  // Whether an own line has text but no time yet: asked first, so that the
  // clock is read once a line, not once a piece of text.
  bool ownUndated() const;
  // Its text was replaced: everything shown was written `now`, and the
  // earlier lines above the old text go with it.
  void ownReplaced(const QDateTime& now);
  // The day of the first own line, which the earlier lines are divided from.
  QDate firstOwnDay(const QDateTime& now) const;

 private:
  const TranscriptLines& own_;
  EarlierLines earlier_;
  QList<qint64> ownWritten_;  // per own line that has text, milliseconds since the epoch
};

}  // namespace yarnek::qtui
