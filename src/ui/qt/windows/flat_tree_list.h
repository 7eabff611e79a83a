#pragma once
// The tree lists (rooms, users): flat lists in the order the entries were
// added, with 1-based indexes. A double-click anywhere in the list, also on
// the empty space below the entries, is reported; a click on empty space
// keeps the selection, so the double-click acts on the selected entry. For
// the keyboard, Enter on the selected entry is reported as a double-click,
// and a list may offer the same in its context menu; the entry that is
// current when the keyboard comes to the list is selected.

#include "ui/controls.h"

#include <QListWidget>

#include <functional>

class QMenu;

namespace yarnek::qtui {

class FlatListWidget final : public QListWidget {
 public:
  explicit FlatListWidget(QWidget* parent = nullptr);
  void setDoubleClickHandler(std::function<void()> handler) { doubleClicked_ = std::move(handler); }
  // A context menu with one entry, named `name`, that does what a double-click
  // does, on the entry under the pointer (which it selects) or else the selected one.
  void offerInContextMenu(const QString& name, const QString& caption);
  // Entries of the window's own below that one, added to each menu as it
  // opens, once the entry it acts on is selected.
  void setContextMenuAdditions(std::function<void(QMenu&)> add) { contextMenuAdditions_ = std::move(add); }

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  std::function<void()> doubleClicked_;
  QString contextEntryName_;
  QString contextEntryCaption_;  // empty: no context menu
  std::function<void(QMenu&)> contextMenuAdditions_;
};

class QtTreeList final : public ui::TreeList {
 public:
  explicit QtTreeList(FlatListWidget* list) : list_(list) {}

  void clear() override;
  void add(const QString& text) override;
  int count() const override;
  QString itemText(int index) const override;
  void remove(int index) override;
  std::optional<QString> selectedItem() const override;

 private:
  FlatListWidget* list_;
};

}  // namespace yarnek::qtui
