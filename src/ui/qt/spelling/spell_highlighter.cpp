#include "ui/qt/spelling/spell_highlighter.h"

#include "ui/qt/spelling/spell_checker.h"

#include <QTextCharFormat>
#include <QTextDocument>

#include <algorithm>

namespace yarnek::qtui {
namespace {

// What the block's marks were made from, so the next edit can move them.
struct MisspeltWords final : QTextBlockUserData {
  QList<WordRange> marks;
  qsizetype textLength = 0;
};

bool isSpace(QChar c) { return c.isSpace(); }

// Letters, with apostrophes and hyphens inside ("don't", "well-known").
bool isCheckable(QStringView word) {
  if (word.size() < 2) return false;
  return std::all_of(word.begin(), word.end(), [](QChar c) {
    return c.isLetter() || c.isMark() || c == u'\'' || c == u'\u2019' || c == u'-';
  });
}

}  // namespace

SpellHighlighter::SpellHighlighter(QTextDocument* document, SpellChecker& checker)
    : QSyntaxHighlighter(static_cast<QObject*>(nullptr)), checker_(checker) {
  // Before the highlighter's own connection, so the edit is known when it highlights.
  connect(document, &QTextDocument::contentsChange, this, &SpellHighlighter::recordEdit);
  setDocument(document);
  setParent(document);
}

std::optional<WordRange> SpellHighlighter::misspeltWordAt(const QTextBlock& block, qsizetype positionInBlock) {
  for (const WordRange& mark : misspeltWords(block)) {
    if (positionInBlock >= mark.start && positionInBlock <= mark.end()) return mark;
  }
  return std::nullopt;
}

QList<WordRange> SpellHighlighter::misspeltWords(const QTextBlock& block) {
  const auto* data = dynamic_cast<const MisspeltWords*>(block.userData());
  return data ? data->marks : QList<WordRange>();
}

void SpellHighlighter::recheckAll() {
  edit_.reset();
  rehighlight();
}

void SpellHighlighter::highlightBlock(const QString& text) {
  const auto* previous = dynamic_cast<const MisspeltWords*>(currentBlockUserData());
  const QTextBlock block = currentBlock();
  QList<WordRange> marks;
  qsizetype from = 0;
  qsizetype to = text.size();

  const bool editInside = edit_ && previous && edit_->position >= block.position() &&
                          edit_->position + edit_->added <= block.position() + text.size() &&
                          previous->textLength + edit_->added - edit_->removed == text.size();
  if (editInside) {
    const qsizetype start = edit_->position - block.position();
    const qsizetype removedEnd = start + edit_->removed;
    const qsizetype shift = edit_->added - edit_->removed;
    // The words the edit touched, from blank to blank, are looked up again.
    from = start;
    while (from > 0 && !isSpace(text[from - 1])) --from;
    to = start + edit_->added;
    while (to < text.size() && !isSpace(text[to])) ++to;
    for (WordRange mark : previous->marks) {
      if (mark.start >= removedEnd) mark.start += shift;
      else if (mark.end() > start) continue;  // the edit went through it
      if (mark.end() <= from || mark.start >= to) marks << mark;
    }
  }
  markMisspelt(text, from, to, marks);
  std::sort(marks.begin(), marks.end(), [](const WordRange& a, const WordRange& b) { return a.start < b.start; });

  QTextCharFormat underline;
  underline.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
  underline.setUnderlineColor(Qt::red);
  for (const WordRange& mark : marks) setFormat(int(mark.start), int(mark.length), underline);
  auto* data = new MisspeltWords;
  data->marks = std::move(marks);
  data->textLength = text.size();
  setCurrentBlockUserData(data);  // deletes the previous data
}

// Each blank-separated word in [from, to), without the signs around it.
void SpellHighlighter::markMisspelt(const QString& text, qsizetype from, qsizetype to, QList<WordRange>& marks) {
  qsizetype at = from;
  while (at < to) {
    while (at < to && isSpace(text[at])) ++at;
    qsizetype end = at;
    while (end < to && !isSpace(text[end])) ++end;
    qsizetype wordStart = at;
    qsizetype wordEnd = end;
    while (wordStart < wordEnd && !text[wordStart].isLetter()) ++wordStart;
    while (wordEnd > wordStart && !text[wordEnd - 1].isLetter()) --wordEnd;
    const QStringView word = QStringView(text).sliced(wordStart, wordEnd - wordStart);
    if (isCheckable(word) && !checker_.isCorrect(word.toString())) marks << WordRange{wordStart, word.size()};
    at = end;
  }
}

}  // namespace yarnek::qtui
