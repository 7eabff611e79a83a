#include "ui/qt/windows/message_window.h"

#include "ui/design_texts.h"
#include "ui/qt/windows/form_controls.h"
#include "ui/qt/windows/window_icons.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QShortcut>

namespace yarnek::qtui {
namespace {

constexpr int kClientWidth = 4590;
constexpr int kClientHeight = 3540;
constexpr int kStatusHeight = 315;
constexpr int kPanelWidth = 5000;  // wider than the window: the one panel fills the bar

}  // namespace

MessageWindow::MessageWindow(std::shared_ptr<const EventGate> eventGate, ui::MessageWindowEvents& events)
    : QtWindow(QStringLiteral("frmMessage"), ui::design::kMessageCaption.toString(), conversationIcon(),
               Placement::ByTheSystem, std::move(eventGate)),
      events_(events),
      txtChat_(nullptr),
      txtSend_(nullptr),
      cmdSend_(nullptr),
      stat_(nullptr),
      send_(nullptr) {
  setClientSizeTwips(kClientWidth, kClientHeight);
  const TwipsScale& t = twips();

  txtChat_ = named(new TranscriptView(this), QStringLiteral("txtChat"));
  txtChat_->setGeometry(t.rect(120, 120, 4335, 2415));
  txtSend_ = named(new QtRichTextBox(this), QStringLiteral("txtSend"));
  txtSend_->setGeometry(t.rect(120, 2640, 3255, 495));
  cmdSend_ = makeButton(this, QStringLiteral("cmdSend"), QStringLiteral("&Send"), t.rect(3480, 2640, 975, 495));
  cmdSend_->setEnabled(false);
  stat_ = named(new PanelStatusBar({t.x(kPanelWidth)}, this), QStringLiteral("Stat"));
  stat_->setGeometry(t.rect(0, kClientHeight - kStatusHeight, kClientWidth, kStatusHeight));
  send_ = QtButton(cmdSend_);

  setTabOrder(txtChat_, txtSend_);
  setTabOrder(txtSend_, cmdSend_);
  txtSend_->setFocus(Qt::OtherFocusReason);
  txtChat_->offerFind(txtSend_);
  // The window's title is its peer.
  txtChat_->setContextMenuAdditions([this](QMenu& menu) { offerIgnore(menu, caption()); });

  // The window has no menu: the History window is a key away, as from the room window.
  new QShortcut(historyShortcut(), this, [this] { openHistory(); });

  connect(cmdSend_, &QPushButton::clicked, this, [this] { runHandler([this] { events_.sendClicked(); }); });
  txtSend_->setChangeHandler([this] { runHandler([this] { events_.sendBoxChanged(); }); });
  txtSend_->setKeyDownHandler(
      [this](int& keyCode, int shift) { runHandler([&] { events_.sendBoxKeyDown(keyCode, shift); }); });
}

void MessageWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  closeAndDestroy([this] { events_.closed(); });
}

}  // namespace yarnek::qtui
