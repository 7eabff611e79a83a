#include "ui/qt/windows/rooms_window.h"

#include "ui/design_texts.h"
#include "ui/qt/windows/form_controls.h"
#include "ui/qt/windows/window_icons.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QPushButton>

namespace yarnek::qtui {

RoomsWindow::RoomsWindow(std::shared_ptr<const EventGate> eventGate)
    : QtWindow(QStringLiteral("frmRooms"), ui::design::kRoomsCaption.toString(), applicationIcon(),
               Placement::CentredOnFirstShow, std::move(eventGate)),
      lstRooms_(nullptr),
      cmdCreate_(nullptr),
      rooms_(nullptr) {
  setClientSizeTwips(3975, 3375);
  const TwipsScale& t = twips();

  cmdCreate_ = makeButton(this, QStringLiteral("cmdCreate"), QStringLiteral("Create Room"), t.rect(2520, 120, 1335, 375));
  QGroupBox* frame =
      makeFrame(this, QStringLiteral("fraRooms"), QStringLiteral("Room (User Count):"), t.rect(120, 120, 2295, 3135));
  lstRooms_ = named(new FlatListWidget(frame), QStringLiteral("lstRooms"));
  lstRooms_->setGeometry(t.rect(120, 240, 2055, 2775));
  rooms_ = QtTreeList(lstRooms_);

  setTabOrder(cmdCreate_, lstRooms_);
  cmdCreate_->setFocus(Qt::OtherFocusReason);

  connect(cmdCreate_, &QPushButton::clicked, this, [this] {
    runHandler([this] {
      if (gate().sinks.rooms) gate().sinks.rooms->createRoomClicked();
    });
  });
  lstRooms_->setDoubleClickHandler([this] {
    runHandler([this] {
      if (gate().sinks.rooms) gate().sinks.rooms->roomsDoubleClicked();
    });
  });
}

void RoomsWindow::closeEvent(QCloseEvent* event) {
  // Nothing is sent and nothing else changes: the list is simply gone.
  event->accept();
  closeAndDestroy([] {});
}

}  // namespace yarnek::qtui
