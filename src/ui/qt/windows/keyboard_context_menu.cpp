#include "ui/qt/windows/keyboard_context_menu.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace yarnek::qtui {
namespace {

class KeyboardContextMenus final : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        return isShiftF10(*static_cast<QKeyEvent*>(event)) && openFor(watched);
      case QEvent::ContextMenu:
        // A request from the keyboard reaches the window first, and then the
        // widget with the focus: the menus it opens meanwhile are keyboard menus.
        if (static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard && watched->isWidgetType())
          return deliverMarked(watched, event);
        return false;
      case QEvent::Show:
        if (depth_ > 0) {
          if (auto* menu = qobject_cast<QMenu*>(watched)) activateFirstEntryOnceShown(menu);
        }
        return false;
      default:
        return false;
    }
  }

 private:
  static bool isShiftF10(const QKeyEvent& key) {
    return key.key() == Qt::Key_F10 && (key.modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
  }

  // Shift+F10 takes the Menu key's way: the window finds the focused widget
  // and where its insertion point is, as Qt does for that key.
  static bool openFor(QObject* watched) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || qobject_cast<QMenu*>(widget)) return false;
    QWidget* window = widget->window();
    QWindow* handle = window->windowHandle();
    if (!handle) return false;
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
    QApplication::sendEvent(handle, &request);
    return true;
  }

  bool deliverMarked(QObject* watched, QEvent* event) {
    if (delivering_ == watched) return false;  // the event on its way, within the next call
    const QPointer<QObject> previous = delivering_;
    delivering_ = watched;
    ++depth_;
    QApplication::sendEvent(watched, event);
    --depth_;
    delivering_ = previous;
    return true;
  }

  // Once the menu runs: Qt sets no entry active on a menu it pops up, so a
  // screen reader would hear the menu and no entry, and Down would be needed
  // before Enter picks anything.
  static void activateFirstEntryOnceShown(QMenu* menu) {
    const QPointer<QMenu> shown = menu;
    QTimer::singleShot(0, menu, [shown] {
      if (!shown || !shown->isVisible() || shown->activeAction()) return;
      for (QAction* action : shown->actions()) {
        if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
          shown->setActiveAction(action);
          return;
        }
      }
    });
  }

  QPointer<QObject> delivering_;
  int depth_ = 0;
};

}  // namespace

void installKeyboardContextMenus() {
  static KeyboardContextMenus* const filter = [] {
    auto* created = new KeyboardContextMenus;
    QApplication::instance()->installEventFilter(created);
    return created;
  }();
  (void)filter;
}

}  // namespace yarnek::qtui
