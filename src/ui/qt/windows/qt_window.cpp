#include "ui/qt/windows/qt_window.h"

#include "ui/qt/transcript/spoken_notice.h"
#include "ui/qt/windows/caption_fit.h"
#include "ui/qt/windows/keyboard_context_menu.h"
#include "ui/qt/windows/ui_font.h"
#include "ui/qt/windows/window_accessible.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <utility>

namespace yarnek::qtui {
namespace {

// Qt reads "[*]" in a title as the unsaved-changes mark; a doubled one shows
// as itself, so a room or a nickname holding "[*]" is shown as written.
QString literalTitle(const QString& caption) {
  QString title = caption;
  title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
  return title;
}

// The window shown last to take the keyboard while a handler ran.
QPointer<QtWindowBase>& pendingActivation() {
  static QPointer<QtWindowBase> window;
  return window;
}

constexpr Qt::WindowFlags kFixedWindowFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                              Qt::WindowCloseButtonHint;

}  // namespace

QtWindowBase::QtWindowBase(const QString& name, const QString& designCaption, const QIcon& icon,
                           Placement placement, std::shared_ptr<const EventGate> gate)
    : QWidget(nullptr, kFixedWindowFlags), gate_(std::move(gate)), placement_(placement) {
  installWindowAccessibility();
  installKeyboardContextMenus();
  named(this, name);
  setFont(windowFont());
  setWindowIcon(icon);
  setCaptionText(designCaption);
}

QtWindowBase::~QtWindowBase() = default;

void QtWindowBase::setCaptionText(const QString& caption) {
  caption_ = caption;
  setWindowTitle(literalTitle(caption));
}

void QtWindowBase::setClientSizeTwips(int widthTwips, int heightTwips, int extraTopPixels) {
  const QSize client = twips_.size(widthTwips, heightTwips);
  setFixedSize(client.width(), client.height() + extraTopPixels);
}

bool QtWindowBase::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::Polish) fitCaptions(*this);
  return handled;
}

void QtWindowBase::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Polished already: a font or style that came later is fitted to as well.
  if ((event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) &&
      testAttribute(Qt::WA_WState_Polished))
    fitCaptions(*this);
  if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized))
    setWindowState(windowState() & ~Qt::WindowMaximized);
}

void QtWindowBase::showWindow(Activation activation) {
  if (destroying_) return;
  if (!placed_ && placement_ == Placement::CentredOnFirstShow) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) {
      const QRect area = screen->availableGeometry();
      move(area.center() - QPoint(width() / 2, height() / 2));
    }
  }
  placed_ = true;
  const bool takesTheFocus = activation == Activation::TakesTheFocus;
  // While a handler runs, the window it shows waits for the keyboard until
  // the handler has returned (activatePending), and another may be shown after it.
  const bool activateNow = takesTheFocus && handlersRunningAnywhere_ == 0;
  // Read when the window is mapped: a user time of 0 tells the window manager
  // that the user did not ask for this window, so it is not focused.
  setAttribute(Qt::WA_ShowWithoutActivating, !activateNow);
  const bool wasVisible = QWidget::isVisible();
  QWidget::show();
  if (!takesTheFocus) {
    // A window that opens behind the one in use is not heard opening: a
    // screen reader hears only the window that takes the focus.
    if (!wasVisible) {
      if (!opened_) opened_ = new SpokenNotice(this, SpokenNotice::Held::Latest);
      opened_->say(caption_);  // its title, as the reader names it
    }
    return;
  }
  if (wasVisible) QWidget::raise();  // a window just shown is on top already
  if (activateNow)
    activateWindow();
  else
    pendingActivation() = this;
}

void QtWindowBase::activatePending() {
  const QPointer<QtWindowBase> window = std::exchange(pendingActivation(), nullptr);
  // Hidden again, or going, before the handlers returned: nothing takes the keyboard.
  if (window && window->isVisible() && !window->destroying_) window->activateWindow();
}

void QtWindowBase::askForAttention() {
  if (!eventsAllowed() || !QWidget::isVisible()) return;
  QApplication::alert(this);  // no timeout: it lasts until the user comes to the window
}

void QtWindowBase::bringForward() {
  if (!eventsAllowed()) return;
  const QString activationToken = std::exchange(activationToken_, QString());  // good for one activation
  if (isMinimized()) showNormal();
  QWidget::show();
  QWidget::raise();
  // Qt's Wayland plugin hands the compositor the token it finds in
  // XDG_ACTIVATION_TOKEN when asked to activate a window, and takes it away;
  // nowhere else may the token linger, or a program started later would inherit it.
  const bool passToken = !activationToken.isEmpty() && QGuiApplication::platformName() == QLatin1String("wayland");
  if (passToken) qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
  activateWindow();
  if (passToken) qunsetenv("XDG_ACTIVATION_TOKEN");
}

void QtWindowBase::destroyWhenIdle() {
  destroying_ = true;
  QWidget::hide();
  if (handlersRunning_ == 0 && !deletionScheduled_) {
    deletionScheduled_ = true;
    deleteLater();
  }
}

QKeySequence QtWindowBase::historyShortcut() { return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F); }

void QtWindowBase::openHistory() {
  runHandler([this] {
    if (gate().openHistory) gate().openHistory();
  });
}

void QtWindowBase::offerIgnore(QMenu& menu, const QString& nickname) {
  ui::IgnoreEvents* ignoring = gate().sinks.ignoring;
  if (!ignoring || !eventsAllowed()) return;
  const ui::IgnoreEvents::Offer offer = ignoring->ignoreOffer(nickname);
  if (offer == ui::IgnoreEvents::Offer::Nothing) return;
  const bool ignore = offer == ui::IgnoreEvents::Offer::Ignore;
  menu.addSeparator();
  QAction* entry = menu.addAction(ignore ? QStringLiteral("&Ignore") : QStringLiteral("&Unignore"));
  entry->setObjectName(ignore ? QStringLiteral("mnuIgnore") : QStringLiteral("mnuUnignore"));
  connect(entry, &QAction::triggered, this, [this, nickname, ignore] {
    runHandler([&] {
      if (ui::IgnoreEvents* events = gate().sinks.ignoring) events->ignoreChosen(nickname, ignore);
    });
  });
}

void QtWindowBase::handlerFinished() {
  --handlersRunning_;
  if (handlersRunning_ == 0 && destroying_ && !deletionScheduled_) {
    deletionScheduled_ = true;
    deleteLater();
  }
}

}  // namespace yarnek::qtui
