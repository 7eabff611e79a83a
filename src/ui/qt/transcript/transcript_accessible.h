#pragma once
// What a screen reader learns of a transcript view: its name (what names it
// on the screen, if anything does) and its plain text through the text interface, read-only and
// multi-line, as it would of a read-only text box: its caret and selection,
// which the reader may move, and where each character is drawn. Each question about a
// range or an offset reads only the lines it touches, so a reader stays
// quick however long the transcript grows. The web addresses in the caret's
// line are its children after its own widgets, each a link
// (TranscriptLinkAccessible).

#include "ui/qt/transcript/read_only_text_interface.h"

#include <QAccessibleWidget>

#include <vector>

namespace yarnek::qtui {

class TranscriptView;

class TranscriptAccessible final : public QAccessibleWidget, public ReadOnlyTextInterface {
 public:
  explicit TranscriptAccessible(TranscriptView* view);
  ~TranscriptAccessible() override;

  // Makes Qt's accessibility use this class for every transcript view, and
  // present every find bar as a tool bar; once is enough.
  static void install();

  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessible::State state() const override;
  QString text(QAccessible::Text which) const override;
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;

  // The text interface.
  QString text(int startOffset, int endOffset) const override;
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                           int* endOffset) const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                       int* endOffset) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                          int* endOffset) const override;
  int characterCount() const override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  // Geometry lays out the line asked about, if it was not.
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;

 private:
  TranscriptView& view() const;
  // The links of the caret's line, the same interface for the same link as
  // long as it is there; those of lines the caret left are let go.
  const std::vector<QAccessible::Id>& links() const;

  mutable std::vector<QAccessible::Id> links_;
};

}  // namespace yarnek::qtui
