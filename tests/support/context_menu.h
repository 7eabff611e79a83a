#pragma once
// The user's right click on a list entry, and the pick of one entry of the
// context menu it opens.

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace yarnek::test {

// Opens the context menu over `item` and picks the menu's entry `name` once
// the menu shows; returns whether that entry was there and enabled (the menu
// is closed without a pick otherwise). Returns when the menu has closed.
inline bool pickInContextMenu(QListWidget& list, QListWidgetItem* item, const QString& name) {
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
  const QPoint at = list.visualItemRect(item).center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
  QApplication::sendEvent(list.viewport(), &event);
  return picked;
}

}  // namespace yarnek::test
