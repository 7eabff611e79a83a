#include "ui/qt/windows/flat_tree_list.h"

#include "ui/qt/windows/keyboard_context_menu.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

namespace yarnek::qtui {

FlatListWidget::FlatListWidget(QWidget* parent) : QListWidget(parent) {
  setSortingEnabled(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformItemSizes(true);  // long lists lay out without measuring every entry
  installKeyboardContextMenus();
}

void FlatListWidget::focusInEvent(QFocusEvent* event) {
  QListWidget::focusInEvent(event);
  // Qt makes an entry current as the keyboard arrives without selecting it:
  // Enter would find nothing selected, and the first Down would pass over it.
  // A click selects what it lands on, or keeps the selection (mousePressEvent).
  if (event->reason() == Qt::MouseFocusReason || !selectedItems().isEmpty()) return;
  if (!currentIndex().isValid() && count() > 0) setCurrentRow(0, QItemSelectionModel::NoUpdate);
  if (currentIndex().isValid()) selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
}

void FlatListWidget::mousePressEvent(QMouseEvent* event) {
  if (!indexAt(event->position().toPoint()).isValid()) {
    setFocus(Qt::MouseFocusReason);
    event->accept();
    return;
  }
  QListWidget::mousePressEvent(event);
}

void FlatListWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QListWidget::mouseDoubleClickEvent(event);
    return;
  }
  if (indexAt(event->position().toPoint()).isValid()) QListWidget::mouseDoubleClickEvent(event);
  event->accept();
  if (doubleClicked_) doubleClicked_();
}

void FlatListWidget::offerInContextMenu(const QString& name, const QString& caption) {
  contextEntryName_ = name;
  contextEntryCaption_ = caption;
}

void FlatListWidget::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (!enter) {
    QListWidget::keyPressEvent(event);
    return;
  }
  event->accept();
  if (!selectedItems().isEmpty() && doubleClicked_) doubleClicked_();
}

void FlatListWidget::contextMenuEvent(QContextMenuEvent* event) {
  if (contextEntryCaption_.isEmpty()) {
    QListWidget::contextMenuEvent(event);
    return;
  }
  event->accept();
  if (event->reason() != QContextMenuEvent::Keyboard) {
    if (QListWidgetItem* under = itemAt(viewport()->mapFromGlobal(event->globalPos()))) setCurrentItem(under);
  }
  // The menu runs events while it is open, and the list (with its menu) may go meanwhile.
  const QPointer<QMenu> menu = new QMenu(this);
  QAction* entry = menu->addAction(contextEntryCaption_);
  entry->setObjectName(contextEntryName_);
  entry->setEnabled(!selectedItems().isEmpty());
  if (contextMenuAdditions_) contextMenuAdditions_(*menu);
  QAction* chosen = menu->exec(event->globalPos());
  if (!menu) return;
  menu->deleteLater();
  if (chosen == entry && doubleClicked_) doubleClicked_();
}

void QtTreeList::clear() { list_->clear(); }

void QtTreeList::add(const QString& text) { list_->addItem(text); }

int QtTreeList::count() const { return list_->count(); }

QString QtTreeList::itemText(int index) const {
  const QListWidgetItem* item = list_->item(index - 1);
  return item ? item->text() : QString();
}

void QtTreeList::remove(int index) {
  if (index < 1 || index > list_->count()) return;
  delete list_->takeItem(index - 1);
}

std::optional<QString> QtTreeList::selectedItem() const {
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  if (selected.isEmpty()) return std::nullopt;
  return selected.first()->text();
}

}  // namespace yarnek::qtui
