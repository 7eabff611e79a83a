#pragma once
// frmRooms, the room list: created when needed, destroyed by a join or by its close box.

#include "ui/qt/windows/flat_tree_list.h"
#include "ui/qt/windows/qt_window.h"
#include "ui/windows.h"

class QPushButton;

namespace yarnek::qtui {

class RoomsWindow final : public QtWindow<ui::RoomsView> {
 public:
  explicit RoomsWindow(std::shared_ptr<const EventGate> eventGate);

  ui::TreeList& lstRooms() override { return rooms_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  FlatListWidget* lstRooms_;
  QPushButton* cmdCreate_;
  QtTreeList rooms_;
};

}  // namespace yarnek::qtui
