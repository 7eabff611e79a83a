#pragma once
// A web address in a transcript as a screen reader meets it: a link, a child
// of the transcript, named by the address as it reads in the line, with its
// place in the transcript's text (the hyperlink interface, in the offsets the
// text interface counts) and one action, which opens it as a click or Enter
// does. The transcript offers the links of the line its caret is in.

#include "ui/qt/transcript/transcript_links.h"

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QPointer>

namespace yarnek::qtui {

class TranscriptView;

class TranscriptLinkAccessible final : public QAccessibleInterface,
                                       public QAccessibleHyperlinkInterface,
                                       public QAccessibleActionInterface {
 public:
  // `link` in the logic's offsets of `view`'s text.
  TranscriptLinkAccessible(TranscriptView* view, TranscriptLink link);

  const TranscriptLink& link() const { return link_; }

  bool isValid() const override;
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text which) const override;
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::Link; }
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override;

  // The hyperlink interface.
  QString anchor() const override;
  QString anchorTarget() const override;
  int startIndex() const override { return int(link_.start); }
  int endIndex() const override { return int(link_.start + link_.length); }

  // The action interface.
  QStringList actionNames() const override;
  void doAction(const QString& actionName) override;
  QStringList keyBindingsForAction(const QString& actionName) const override;

 private:
  QPointer<TranscriptView> view_;
  TranscriptLink link_;
  QString anchor_;  // the address as the line reads
};

}  // namespace yarnek::qtui
