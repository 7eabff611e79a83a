#include "ui/qt/transcript/shown_lines.h"

namespace yarnek::qtui {

QString ShownLines::lineText(qsizetype line) const {
  return isEarlier(line) ? earlier_.lineText(line) : own_.lineText(line - firstOwn());
}

qsizetype ShownLines::lineLength(qsizetype line) const {
  return isEarlier(line) ? earlier_.lineLength(line) : own_.lineLength(line - firstOwn());
}

std::span<const TranscriptLines::Run> ShownLines::runs(qsizetype line) const {
  return isEarlier(line) ? earlier_.runs(line) : own_.runs(line - firstOwn());
}

QDateTime ShownLines::written(qsizetype line) const {
  if (isEarlier(line)) return earlier_.written(line);
  const qsizetype own = line - firstOwn();
  return own < ownWritten_.size() ? QDateTime::fromMSecsSinceEpoch(ownWritten_[own]) : QDateTime();
}

void ShownLines::ownWritten(const QDateTime& now) {
  // The open last line has no time of its own until text comes to it.
  qsizetype dated = own_.lineCount();
  if (own_.lineLength(dated - 1) == 0) --dated;
  while (ownWritten_.size() < dated) ownWritten_.push_back(now.toMSecsSinceEpoch());
}

bool ShownLines::ownUndated() const {
  qsizetype dated = own_.lineCount();
  if (dated > 0 && own_.lineLength(dated - 1) == 0) --dated;
  return ownWritten_.size() < dated;
}

void ShownLines::ownReplaced(const QDateTime& now) {
  ownWritten_.clear();
  earlier_.clear();
  ownWritten(now);
}

QDate ShownLines::firstOwnDay(const QDateTime& now) const {
  return (ownWritten_.isEmpty() ? now : QDateTime::fromMSecsSinceEpoch(ownWritten_.front())).date();
}

}  // namespace yarnek::qtui
