#pragma once
// Misspelt words in a compose box, underlined as the user types. Only the
// words around an edit are looked up again: the marks of the rest of the
// line move with the text, so a keystroke in a long message costs what a
// keystroke in a short one does. Words holding digits or signs (addresses,
// numbers, nicknames like "r2d2") are left alone.

#include <QList>
#include <QSyntaxHighlighter>
#include <QTextBlock>

#include <optional>

namespace yarnek::qtui {

class SpellChecker;

struct WordRange {
  qsizetype start = 0;  // within its block
  qsizetype length = 0;
  qsizetype end() const { return start + length; }
  friend bool operator==(const WordRange&, const WordRange&) = default;
};

class SpellHighlighter final : public QSyntaxHighlighter {
 public:
  SpellHighlighter(QTextDocument* document, SpellChecker& checker);

  // The word marked misspelt at `positionInBlock` of `block`, if any.
  static std::optional<WordRange> misspeltWordAt(const QTextBlock& block, qsizetype positionInBlock);
  // The marked words of `block`, in order.
  static QList<WordRange> misspeltWords(const QTextBlock& block);

  // Looks every word up again (after the user's own words changed).
  void recheckAll();

 protected:
  void highlightBlock(const QString& text) override;

 private:
  struct Edit {
    int position;
    int removed;
    int added;
  };
  void recordEdit(int position, int removed, int added) { edit_ = Edit{position, removed, added}; }
  void markMisspelt(const QString& text, qsizetype from, qsizetype to, QList<WordRange>& marks);

  SpellChecker& checker_;
  std::optional<Edit> edit_;  // the last change of the document, which the highlighting follows
};

}  // namespace yarnek::qtui
