#pragma once
// Accessible text interfaces that only give text: nothing is selected,
// edited or placed on the screen through them, and the text has no
// attributes. One that has a caret, a selection or a place on the screen
// (the transcript's) overrides those parts.

#include <QAccessibleTextInterface>
#include <QString>

#include <utility>

namespace yarnek::qtui {

class ReadOnlyTextInterface : public QAccessibleTextInterface {
 public:
  void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
  }
};

// Over a string: Qt's own rules for characters, words, sentences and lines,
// applied to that string alone.
class PlainTextInterface final : public ReadOnlyTextInterface {
 public:
  explicit PlainTextInterface(QString text) : text_(std::move(text)) {}

  QString text(int startOffset, int endOffset) const override { return text_.mid(startOffset, endOffset - startOffset); }
  int characterCount() const override { return int(text_.size()); }

 private:
  QString text_;
};

}  // namespace yarnek::qtui
