#include "ui/qt/windows/login_window.h"

#include "ui/design_texts.h"
#include "ui/qt/windows/clock_texts.h"
#include "ui/qt/windows/form_controls.h"
#include "ui/qt/windows/window_icons.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace yarnek::qtui {
namespace {

constexpr int kClientWidth = 3270;
constexpr int kClientHeight = 2475;
constexpr int kStatusHeight = 300;

}  // namespace

LoginWindow::LoginWindow(std::shared_ptr<const EventGate> eventGate)
    : QtWindow(QStringLiteral("frmClient"), ui::design::kLoginCaption.toString(), applicationIcon(),
               Placement::CentredOnFirstShow, std::move(eventGate)),
      txtNick_(nullptr),
      txtServer_(nullptr),
      chkRemember_(nullptr),
      cmdCancel_(nullptr),
      cmdLogin_(nullptr),
      cyk_(nullptr),
      stat_(nullptr),
      nick_(nullptr),
      server_(nullptr),
      remember_(nullptr) {
  setClientSizeTwips(kClientWidth, kClientHeight);
  const TwipsScale& t = twips();

  QGroupBox* frame = makeFrame(this, QStringLiteral("fraLogin"), QStringLiteral("Chat Login:"), t.rect(0, 0, 3255, 1695));
  makeLabel(frame, QStringLiteral("Label1"), QStringLiteral("Server IP changed? See our web site."),
            t.rect(120, 240, 3015, 255));
  // The labels lie under the text boxes they name: created first, drawn below them.
  QLabel* nickLabel =
      makeLabel(frame, QStringLiteral("lblNick"), QStringLiteral("Nickname:"), t.rect(120, 480, 1455, 255));
  QLabel* serverLabel =
      makeLabel(frame, QStringLiteral("lblServer"), QStringLiteral("Server IP:"), t.rect(120, 840, 1335, 255));
  txtNick_ =
      makeTextBox(frame, QStringLiteral("txtNick"), ui::design::kLoginNick.toString(), t.rect(1200, 480, 1935, 285));
  txtServer_ = makeTextBox(frame, QStringLiteral("txtServer"), ui::design::kLoginServer.toString(),
                           t.rect(1200, 840, 1935, 285));
  // A screen reader names each box by the label beside it.
  nickLabel->setBuddy(txtNick_);
  serverLabel->setBuddy(txtServer_);
  txtNick_->setAlignment(Qt::AlignCenter);
  txtServer_->setAlignment(Qt::AlignCenter);
  chkRemember_ = makeCheckBox(frame, QStringLiteral("chkRemember"), QStringLiteral("Remember Nickname and Server"),
                              t.rect(120, 1320, 3015, 255));
  chkRemember_->setChecked(true);

  cmdCancel_ = makeButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), t.rect(0, 1800, 855, 375));
  cmdLogin_ = makeButton(this, QStringLiteral("cmdLogin"), QStringLiteral("&Login"), t.rect(840, 1800, 735, 375));
  cyk_ = makeButton(this, QStringLiteral("cyk"), QStringLiteral("Connect to Yarnek"), t.rect(1680, 1800, 1575, 375));

  stat_ = named(new PanelStatusBar({t.x(2000), t.x(1440)}, this), QStringLiteral("Stat"));
  stat_->setGeometry(t.rect(0, kClientHeight - kStatusHeight, kClientWidth, kStatusHeight));
  stat_->setPanelText(1, ui::design::kLoginStatus.toString());

  nick_ = QtTextBox(txtNick_);
  server_ = QtTextBox(txtServer_);
  remember_ = QtCheckBox(chkRemember_);

  setTabOrder(txtNick_, txtServer_);
  setTabOrder(txtServer_, chkRemember_);
  setTabOrder(chkRemember_, cmdLogin_);
  setTabOrder(cmdLogin_, cmdCancel_);
  setTabOrder(cmdCancel_, cyk_);
  txtNick_->setFocus(Qt::OtherFocusReason);

  // Cancel has no action bound to it.
  connect(cmdLogin_, &QPushButton::clicked, this, [this] {
    runHandler([this] {
      if (gate().sinks.login) gate().sinks.login->loginClicked();
    });
  });
  connect(cyk_, &QPushButton::clicked, this, [this] {
    runHandler([this] {
      if (gate().sinks.login) gate().sinks.login->cykClicked();
    });
  });

  clock_.setSingleShot(true);
  connect(&clock_, &QTimer::timeout, this, [this] { showTimeAndWaitForNextMinute(); });
  showTimeAndWaitForNextMinute();
}

void LoginWindow::closeEvent(QCloseEvent* event) {
  // The window itself never closes: the logic saves the login and ends the program.
  event->ignore();
  requestUnload();
}

void LoginWindow::requestUnload() {
  runHandler([this] {
    if (gate().sinks.login) gate().sinks.login->unloadRequested();
  });
}

void LoginWindow::showTimeAndWaitForNextMinute() {
  const QLocale locale = QLocale::system();
  const QTime now = QTime::currentTime();
  stat_->setPanelText(2, shortTimeText(locale, now));
  // Wake just after the shown text changes: each minute, or each second
  // where the short format shows seconds.
  const bool showsSeconds = locale.timeFormat(QLocale::ShortFormat).contains(u's');
  const int untilChange = showsSeconds ? 1000 - now.msec() : 60'000 - (now.second() * 1000 + now.msec());
  clock_.start(untilChange + 20);
}

}  // namespace yarnek::qtui
