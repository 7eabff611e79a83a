#pragma once
// Finding text in a transcript, case-insensitively, while lines keep
// arriving and without holding the window up: the lines are read in order,
// a few milliseconds' worth per turn of the event loop (on a zero timer),
// and each line that holds a match is noted with the number of matches
// before it. Going to the next or previous match then costs a binary search
// and one line's text, however long the transcript; the count ("3 of 41")
// is exact for every line read so far.
//
// A line with a match costs 16 bytes in the index while a search is open,
// nothing once it is closed. The transcript's own lines are only ever added at
// the end, and only the open last line changes: the index drops that line and
// reads it again. Earlier lines put on top move every line down, so the view
// starts the search anew then (it takes a page at a time, on request).

#include "ui/qt/transcript/shown_lines.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringView>
#include <QTimer>

#include <functional>
#include <vector>

namespace yarnek::qtui {

// Where the next match of `needle` (not empty) lies in `text` from `from` on,
// case-insensitively; -1 when there is none. Matches do not overlap: the one
// after a match is looked for from its end.
qsizetype nextMatchIn(QStringView text, QStringView needle, qsizetype from);

class TranscriptSearch {
 public:
  explicit TranscriptSearch(const ShownLines& lines);

  // After every turn that changed the count or the current match; `moved`
  // when the current match is another one, to be scrolled into view.
  void setChangeHandler(std::function<void(bool moved)> handler) { changed_ = std::move(handler); }

  // Starts anew. The current match becomes the first one from `nearLine`
  // down, or else the last one above it, once the lines are read that far.
  void setNeedle(const QString& needle, qsizetype nearLine);
  const QString& needle() const { return needle_; }
  bool active() const { return !needle_.isEmpty(); }

  // The lines from `line` on were added or changed (text went to the open line).
  void linesChanged(qsizetype line);
  // All text was replaced.
  void textReplaced();

  // To the next or previous match, round from the last to the first and back.
  // Reads unread lines for a short while if it must; if the match is still
  // beyond them, the move happens as the reading reaches it.
  void next();
  void previous();

  // The current match: its line is -1 while there is none.
  TextPoint current() const { return current_; }
  bool hasCurrent() const { return current_.line >= 0; }
  // Its place among all matches, from 1; 0 while there is none.
  qsizetype ordinal() const;
  // The matches in the lines read so far, and whether every line was read.
  qsizetype counted() const { return counted_; }
  bool complete() const { return read_ >= lines_.lineCount(); }

  // Reads lines until every line is read or the time is up. For tests and
  // benchmarks; the search runs this itself on its timer.
  void readFor(qint64 milliseconds);

 private:
  enum class Wanted { Nothing, Near, Next, Previous };
  // A line with matches, and the matches in the lines before it.
  struct Hit {
    qsizetype line;
    qsizetype before;
  };

  void scheduleReading();
  void readLines(const QElapsedTimer& clock, qint64 milliseconds);
  bool settleWanted();
  void moveTo(TextPoint match);
  // The first hit at or after a line.
  std::vector<Hit>::const_iterator firstHitFrom(qsizetype line) const;
  // The hit for a line, or hits_.end() when the line holds no match (or was not read).
  std::vector<Hit>::const_iterator hitOf(qsizetype line) const;
  std::vector<qsizetype> columnsIn(qsizetype line) const;

  const ShownLines& lines_;
  QString needle_;
  std::vector<Hit> hits_;
  qsizetype read_ = 0;  // the lines before this one are in hits_
  qsizetype counted_ = 0;
  TextPoint current_{-1, 0};
  Wanted wanted_ = Wanted::Nothing;
  qsizetype nearLine_ = 0;
  QTimer timer_;
  std::function<void(bool)> changed_;
};

}  // namespace yarnek::qtui
