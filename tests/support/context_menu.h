#pragma once
// The user's right click on a list entry or in a text box, and the pick of
// one entry of the context menu it opens.

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace yarnek::test {

// Opens the context menu at `at` in `area` (a list's or a text box's
// viewport) and picks the menu's entry `name` once the menu shows; returns
// whether that entry was there and enabled (the menu is closed without a pick
// otherwise). Returns when the menu has closed.
inline bool pickInContextMenu(QWidget& area, const QPoint& at, const QString& name) {
  bool picked = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    poll.stop();
    QAction* entry = menu->findChild<QAction*>(name);
    picked = entry && entry->isEnabled();
    if (!picked) {
      menu->close();
      return;
    }
    menu->setActiveAction(entry);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  poll.start(1);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, area.mapToGlobal(at));
  QApplication::sendEvent(&area, &event);
  return picked;
}

inline bool pickInContextMenu(QListWidget& list, QListWidgetItem* item, const QString& name) {
  return pickInContextMenu(*list.viewport(), list.visualItemRect(item).center(), name);
}

// The keyboard's ways to a context menu in the widget that has the focus.
enum class MenuKey { ShiftF10, Menu };

// Presses `key` in `focused`, the focus widget of an active window, and
// waits (bounded) for the menu to show with an entry active; returns that
// entry's name, or "(no menu)" or "(no entry active)", and where the menu
// showed in `shownAt` if given. With `pick` the entry is picked with Enter,
// as the user would; otherwise the menu closes with Esc. Returns when the
// menu has closed.
inline QString activeEntryOfKeyboardMenu(QWidget& focused, MenuKey key, bool pick = false, QPoint* shownAt = nullptr) {
  QString active = QStringLiteral("(no menu)");
  int polls = 0;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
      if (++polls > 2000) poll.stop();
      return;
    }
    active = QStringLiteral("(no entry active)");
    if (!menu->activeAction() && ++polls <= 2000) return;
    poll.stop();
    if (menu->activeAction()) active = menu->activeAction()->objectName();
    if (shownAt) *shownAt = menu->pos();
    QTest::keyClick(menu, pick && menu->activeAction() ? Qt::Key_Return : Qt::Key_Escape);
  });
  poll.start(1);
  if (key == MenuKey::ShiftF10) {
    QTest::keyClick(&focused, Qt::Key_F10, Qt::ShiftModifier);
  } else {
    // What the window system makes of the Menu key: a request to the window,
    // which Qt hands to the widget with the focus.
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
    QApplication::sendEvent(focused.window()->windowHandle(), &request);
  }
  // A key that opened no menu: the poll gives up within its bound.
  while (poll.isActive()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  return active;
}

}  // namespace yarnek::test
