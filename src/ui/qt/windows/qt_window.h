#pragma once
// What the four windows share: a fixed size from the design's twips, a
// caption kept exactly as written, placement, and safe handling of the
// logic's event handlers, which may pump events and so close this very window.

#include "ui/controls.h"
#include "ui/qt/windows/event_gate.h"
#include "ui/qt/naming/named.h"
#include "ui/qt/windows/twips.h"

#include <QIcon>
#include <QKeySequence>
#include <QString>
#include <QWidget>

#include <memory>
#include <utility>

class QMenu;

namespace yarnek::qtui {

class SpokenNotice;

class QtWindowBase : public QWidget {
 public:
  enum class Placement { CentredOnFirstShow, ByTheSystem };

  QtWindowBase(const QString& name, const QString& designCaption, const QIcon& icon, Placement placement,
               std::shared_ptr<const EventGate> gate);
  ~QtWindowBase() override;

  QString captionText() const { return caption_; }
  void setCaptionText(const QString& caption);
  enum class Activation { TakesTheFocus, LeavesTheFocus };
  // Visible, centred the first time if the design says so; with
  // TakesTheFocus also raised and active (once the handlers running have
  // returned, if any are), with LeavesTheFocus neither: the window manager is
  // told not to focus it either.
  void showWindow(Activation activation);
  // The desktop's way of asking for the user's eye: the urgency hint, which
  // the window system clears once the user activates the window.
  void askForAttention();
  // Shown if hidden or minimised, raised and activated: the user asked for it.
  // On Wayland the compositor decides; the activation token held for the
  // request (see runRequestHandler) lets it agree.
  void bringForward();
  // Runs the logic's answer to the user asking for this window from outside
  // the program, with the activation token of the click they made there (as
  // a notification service passes it on; empty if none) held for a
  // bringForward() inside it, and only there.
  template <class Handler>
  void runRequestHandler(const QString& activationToken, Handler&& handler) {
    runHandler([&] {
      activationToken_ = activationToken;
      std::forward<Handler>(handler)();
      activationToken_.clear();
    });
  }

  // Hides the window and deletes it as soon as none of its handlers is running.
  void destroyWhenIdle();
  bool isBeingDestroyed() const { return destroying_; }

 protected:
  // A fixed-size window is never maximized, whoever asks: Qt's client-side
  // decorations on Wayland offer a maximize button whatever the window's hints.
  // Its captions are fitted to its font and style (caption_fit.h) once it is
  // polished and whenever either changes.
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

  const TwipsScale& twips() const { return twips_; }
  // The client area's size; extraTopPixels makes room for a menu bar above it.
  void setClientSizeTwips(int widthTwips, int heightTwips, int extraTopPixels = 0);

  // Runs one of the logic's handlers, unless the program has ended or the
  // window is going away. The window outlives every handler that runs for it.
  template <class Handler>
  void runHandler(Handler&& handler) {
    if (!eventsAllowed()) return;
    HandlerScope scope(*this);
    std::forward<Handler>(handler)();
  }
  // The window goes away: it is hidden at once, raises nothing more after
  // lastHandler (run unless the program has ended), and is deleted once none
  // of its handlers is running.
  template <class Handler>
  void closeAndDestroy(Handler&& lastHandler) {
    if (destroying_) return;
    HandlerScope scope(*this);
    destroying_ = true;
    QWidget::hide();
    if (!gate_->programEnded) std::forward<Handler>(lastHandler)();
  }
  bool eventsAllowed() const { return !gate_->programEnded && !destroying_; }
  const EventGate& gate() const { return *gate_; }
  // Ignore or Unignore for `nickname` at the end of a context menu, as the
  // logic offers it (nothing for the user's own nickname).
  void offerIgnore(QMenu& menu, const QString& nickname);
  // Ctrl+Shift+F: the History window, from the room and conversation windows alike.
  static QKeySequence historyShortcut();
  void openHistory();

 private:
  class HandlerScope {
   public:
    explicit HandlerScope(QtWindowBase& window) : window_(window) {
      ++window_.handlersRunning_;
      ++handlersRunningAnywhere_;
    }
    ~HandlerScope() {
      window_.handlerFinished();
      if (--handlersRunningAnywhere_ == 0) activatePending();
    }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

   private:
    QtWindowBase& window_;
  };
  void handlerFinished();
  // A handler may show several windows one after the other (Change Rooms
  // shows the login window, then the room list): only the last one shown
  // takes the keyboard, once every handler has returned, so the keyboard and
  // a screen reader move once, not from window to window.
  static void activatePending();
  static inline int handlersRunningAnywhere_ = 0;

  std::shared_ptr<const EventGate> gate_;
  TwipsScale twips_;
  QString caption_;
  QString activationToken_;
  Placement placement_;
  bool placed_ = false;
  int handlersRunning_ = 0;
  bool destroying_ = false;
  SpokenNotice* opened_ = nullptr;  // tells that the window opened behind another; made when first needed
  bool deletionScheduled_ = false;
};

// Implements the window operations of a view on a QtWindowBase.
template <class View>
class QtWindow : public QtWindowBase, public View {
 public:
  using QtWindowBase::QtWindowBase;

  QString caption() const override { return captionText(); }
  void setCaption(const QString& caption) override { setCaptionText(caption); }
  void show() override { showWindow(Activation::TakesTheFocus); }
  void showWithoutActivating() override { showWindow(Activation::LeavesTheFocus); }
  void hide() override { QWidget::hide(); }
  bool isVisible() const override { return QWidget::isVisible(); }
  bool isActive() const override { return QWidget::isActiveWindow(); }
  void requestAttention() override { askForAttention(); }
  void bringForward() override { QtWindowBase::bringForward(); }
};

}  // namespace yarnek::qtui
