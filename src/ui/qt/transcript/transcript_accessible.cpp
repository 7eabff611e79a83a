#include "ui/qt/transcript/transcript_accessible.h"

#include "ui/qt/transcript/transcript_boundaries.h"
#include "ui/qt/transcript/transcript_find_bar.h"
#include "ui/qt/transcript/transcript_link_accessible.h"
#include "ui/qt/transcript/transcript_view.h"

#include <algorithm>

namespace yarnek::qtui {
namespace {

QAccessibleInterface* transcriptFactory(const QString&, QObject* object) {
  // Neither has a meta-object of its own, so each is known by its C++ type.
  if (auto* view = dynamic_cast<TranscriptView*>(object)) return new TranscriptAccessible(view);
  // Qt calls a plain frame a frame, which a screen reader takes for a window
  // of its own: focus in the find box would seem to leave the window. The
  // bar is a row of tools on the transcript.
  if (auto* bar = dynamic_cast<TranscriptFindBar*>(object)) return new QAccessibleWidget(bar, QAccessible::ToolBar);
  return nullptr;
}

}  // namespace

TranscriptAccessible::TranscriptAccessible(TranscriptView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

TranscriptAccessible::~TranscriptAccessible() {
  for (const QAccessible::Id id : links_) QAccessible::deleteAccessibleInterface(id);
}

void TranscriptAccessible::install() {
  static const bool installed = (QAccessible::installFactory(&transcriptFactory), true);
  (void)installed;
}

TranscriptView& TranscriptAccessible::view() const { return *static_cast<TranscriptView*>(widget()); }

void* TranscriptAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TranscriptAccessible::state() const {
  QAccessible::State s = QAccessibleWidget::state();
  s.readOnly = true;
  s.multiLine = true;
  s.selectableText = true;
  return s;
}

QString TranscriptAccessible::text(QAccessible::Text which) const {
  if (which == QAccessible::Value) return view().text();
  return QAccessibleWidget::text(which);
}

const std::vector<QAccessible::Id>& TranscriptAccessible::links() const {
  std::vector<QAccessible::Id> now;
  for (TranscriptLink& link : view().linksAtCaretLine()) {
    const auto same = std::find_if(links_.begin(), links_.end(), [&link](QAccessible::Id id) {
      auto* known = static_cast<TranscriptLinkAccessible*>(QAccessible::accessibleInterface(id));
      return known && known->isValid() && known->link().start == link.start && known->link().length == link.length;
    });
    if (same != links_.end()) {
      now.push_back(*same);
      links_.erase(same);
    } else {
      now.push_back(QAccessible::registerAccessibleInterface(new TranscriptLinkAccessible(&view(), std::move(link))));
    }
  }
  for (const QAccessible::Id gone : links_) QAccessible::deleteAccessibleInterface(gone);
  links_ = std::move(now);
  return links_;
}

int TranscriptAccessible::childCount() const { return QAccessibleWidget::childCount() + int(links().size()); }

QAccessibleInterface* TranscriptAccessible::child(int index) const {
  const int own = QAccessibleWidget::childCount();
  if (index < own) return QAccessibleWidget::child(index);
  const std::vector<QAccessible::Id>& linked = links();
  return index - own < int(linked.size()) ? QAccessible::accessibleInterface(linked[size_t(index - own)]) : nullptr;
}

int TranscriptAccessible::indexOfChild(const QAccessibleInterface* child) const {
  if (child && child->role() == QAccessible::Link) {
    const std::vector<QAccessible::Id>& linked = links();
    for (size_t i = 0; i < linked.size(); ++i)
      if (QAccessible::accessibleInterface(linked[i]) == child) return QAccessibleWidget::childCount() + int(i);
    return -1;
  }
  return QAccessibleWidget::indexOfChild(child);
}

QString TranscriptAccessible::text(int startOffset, int endOffset) const {
  const qsizetype length = view().textLength();
  const qsizetype from = std::clamp<qsizetype>(startOffset, 0, length);
  const qsizetype to = endOffset < 0 ? length : std::clamp<qsizetype>(endOffset, from, length);
  return view().lines().textBetween(from, to);
}

QString TranscriptAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                               int* startOffset, int* endOffset) const {
  return textBeside(view().lines(), TextSide::Before, offset, boundaryType, startOffset, endOffset);
}

QString TranscriptAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                           int* endOffset) const {
  return textBeside(view().lines(), TextSide::At, offset, boundaryType, startOffset, endOffset);
}

QString TranscriptAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                              int* startOffset, int* endOffset) const {
  return textBeside(view().lines(), TextSide::After, offset, boundaryType, startOffset, endOffset);
}

int TranscriptAccessible::characterCount() const { return int(view().textLength()); }

int TranscriptAccessible::cursorPosition() const { return int(view().caretOffset()); }

void TranscriptAccessible::setCursorPosition(int position) { view().selectOffsets(position, position); }

void TranscriptAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  if (selectionIndex != 0 || selectionCount() == 0) return;
  const auto [start, end] = view().selectedOffsets();
  *startOffset = int(start);
  *endOffset = int(end);
}

int TranscriptAccessible::selectionCount() const {
  const auto [start, end] = view().selectedOffsets();
  return start == end ? 0 : 1;
}

// There is one selection at most, as in a text box: adding one replaces it.
void TranscriptAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void TranscriptAccessible::removeSelection(int selectionIndex) {
  if (selectionIndex == 0) setCursorPosition(cursorPosition());
}

void TranscriptAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex == 0) view().selectOffsets(startOffset, endOffset);
}

QRect TranscriptAccessible::characterRect(int offset) const { return view().characterRect(offset); }

int TranscriptAccessible::offsetAtPoint(const QPoint& point) const { return int(view().offsetAtPoint(point)); }

void TranscriptAccessible::scrollToSubstring(int startIndex, int endIndex) { view().showOffsets(startIndex, endIndex); }

}  // namespace yarnek::qtui
