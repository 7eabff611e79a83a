#include "ui/qt/transcript/transcript_link_accessible.h"

#include "ui/qt/transcript/transcript_view.h"

#include <QKeySequence>
#include <QWidget>

namespace yarnek::qtui {

TranscriptLinkAccessible::TranscriptLinkAccessible(TranscriptView* view, TranscriptLink link)
    : view_(view), link_(std::move(link)), anchor_(view->lines().textBetween(link_.start, link_.start + link_.length)) {}

// Until the text under it changes (the transcript emptied, and filled anew).
bool TranscriptLinkAccessible::isValid() const {
  return view_ && view_->lines().textBetween(link_.start, link_.start + link_.length) == anchor_;
}

QWindow* TranscriptLinkAccessible::window() const {
  return view_ ? view_->window()->windowHandle() : nullptr;
}

QAccessibleInterface* TranscriptLinkAccessible::parent() const {
  return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
}

QString TranscriptLinkAccessible::text(QAccessible::Text which) const {
  if (which == QAccessible::Name) return anchor();
  if (which == QAccessible::Description || which == QAccessible::Value) return anchorTarget();
  return {};
}

QRect TranscriptLinkAccessible::rect() const {
  if (!view_) return {};
  QRect area = view_->characterRect(link_.start);
  // Only its first row, when it wraps: the rest is the transcript's own.
  const QRect last = view_->characterRect(link_.start + link_.length - 1);
  if (last.top() == area.top()) area = area.united(last);
  return area;
}

QAccessible::State TranscriptLinkAccessible::state() const {
  QAccessible::State state;
  if (!isValid()) {
    state.invalid = true;
    return state;
  }
  state.focusable = true;
  state.linked = true;
  state.readOnly = true;
  // "Focused" where the caret stands: Enter opens it.
  const qsizetype caret = view_->caretOffset();
  state.focused = view_->hasFocus() && caret >= link_.start && caret <= link_.start + link_.length;
  return state;
}

void* TranscriptLinkAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::HyperlinkInterface) return static_cast<QAccessibleHyperlinkInterface*>(this);
  if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
  return nullptr;
}

QString TranscriptLinkAccessible::anchor() const { return anchor_; }

QString TranscriptLinkAccessible::anchorTarget() const { return link_.url.toString(); }

QStringList TranscriptLinkAccessible::actionNames() const { return {pressAction()}; }

void TranscriptLinkAccessible::doAction(const QString& actionName) {
  if (actionName == pressAction() && isValid()) TranscriptView::openLink(link_.url);
}

QStringList TranscriptLinkAccessible::keyBindingsForAction(const QString& actionName) const {
  if (actionName != pressAction()) return {};
  return {QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText)};
}

}  // namespace yarnek::qtui
