#pragma once
// The tree lists (rooms, users): flat lists in the order the entries were
// added, with 1-based indexes. A double-click anywhere in the list, also on
// the empty space below the entries, is reported; a click on empty space
// keeps the selection, so the double-click acts on the selected entry.

#include "ui/controls.h"

#include <QListWidget>

#include <functional>

namespace yarnek::qtui {

class FlatListWidget final : public QListWidget {
 public:
  explicit FlatListWidget(QWidget* parent = nullptr);
  void setDoubleClickHandler(std::function<void()> handler) { doubleClicked_ = std::move(handler); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  std::function<void()> doubleClicked_;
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
