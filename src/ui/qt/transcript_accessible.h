#pragma once
// What a screen reader learns of a transcript view: its name (the control's
// name) and its plain text through the text interface, read-only and
// multi-line, as it would of a read-only text box. Each question about a
// range or an offset reads only the lines it touches, so a reader stays
// quick however long the transcript grows.

#include <QAccessibleWidget>

namespace yarnek::qtui {

class TranscriptView;

class TranscriptAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit TranscriptAccessible(TranscriptView* view);

  // Makes Qt's accessibility use this class for every transcript view; once is enough.
  static void install();

  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessible::State state() const override;
  QString text(QAccessible::Text which) const override;

  // The text interface; nothing is selected or edited through it.
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int startOffset, int endOffset) const override;
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                           int* endOffset) const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                       int* endOffset) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                          int* endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

 private:
  const TranscriptView& view() const;
};

}  // namespace yarnek::qtui
