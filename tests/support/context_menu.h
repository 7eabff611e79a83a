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

}  // namespace yarnek::test
