// The flat tree lists: 1-based nodes in the order added, and the double-click
// that acts on the selected node wherever it lands.

#include "ui/qt/windows/flat_tree_list.h"

#include "active_window.h"
#include "context_menu.h"
#include "qt_printers.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace yarnek::qtui {
namespace {

// Reads nodes 1 to count(), so a wrong base or a lost node shows up as a different list.
QStringList textsOf(const QtTreeList& list) {
  QStringList texts;
  for (int i = 1; i <= list.count(); ++i) texts << list.itemText(i);
  return texts;
}

TEST(TreeList, NodesAreNumberedFromOneAndEqualTextsCoexist) {
  FlatListWidget widget;
  QtTreeList list(&widget);
  for (const char* text : {"zed", "amy", "zed", "bob"}) list.add(QString::fromLatin1(text));
  EXPECT_EQ(textsOf(list), (QStringList{"zed", "amy", "zed", "bob"}));  // not sorted

  // Removal goes by position, not by text: node 3 is the second "zed" and the first one stays. The
  // nodes behind it move up, so "bob" becomes node 3.
  list.remove(3);
  EXPECT_EQ(textsOf(list), (QStringList{"zed", "amy", "bob"}));
  list.remove(1);
  EXPECT_EQ(textsOf(list), (QStringList{"amy", "bob"}));
  list.remove(list.count());
  EXPECT_EQ(textsOf(list), (QStringList{"amy"}));

  list.clear();
  EXPECT_EQ(list.count(), 0);
}

TEST(TreeList, SelectedItemIsTheSelectedNodeOrNothing) {
  FlatListWidget widget;
  QtTreeList list(&widget);
  EXPECT_EQ(list.selectedItem(), std::nullopt);
  list.add(QStringLiteral("a"));
  list.add(QStringLiteral("b"));
  EXPECT_EQ(list.selectedItem(), std::nullopt);
  // The widget counts rows from 0 and the list counts nodes from 1: item(1) is node 2, "b".
  widget.item(1)->setSelected(true);
  EXPECT_EQ(list.selectedItem(), std::optional<QString>(QStringLiteral("b")));
}

TEST(TreeList, DoubleClickBelowTheNodesActsOnTheSelectedNode) {
  FlatListWidget widget;
  widget.resize(150, 200);
  widget.show();
  QtTreeList list(&widget);
  int doubleClicks = 0;
  std::optional<QString> selectedWhenRaised;
  // Reads the selection inside the handler, because what counts is the node selected at the moment
  // the double click is raised.
  widget.setDoubleClickHandler([&] {
    ++doubleClicks;
    selectedWhenRaised = list.selectedItem();
  });
  // Near the bottom of the 200-pixel-high widget, below both nodes added later.
  const QPoint emptySpace(20, 190);

  QTest::mouseDClick(widget.viewport(), Qt::LeftButton, Qt::NoModifier, emptySpace);
  EXPECT_EQ(doubleClicks, 1);  // an empty list: raised, nothing selected
  EXPECT_EQ(selectedWhenRaised, std::nullopt);

  list.add(QStringLiteral("Lobby (3)"));
  list.add(QStringLiteral("Music (1)"));
  const QPoint onMusic = widget.visualItemRect(widget.item(1)).center();
  // visualItemRect() is in viewport coordinates, so the click goes to the viewport. The node must
  // be selected before the handler runs.
  QTest::mouseDClick(widget.viewport(), Qt::LeftButton, Qt::NoModifier, onMusic);
  EXPECT_EQ(doubleClicks, 2);
  EXPECT_EQ(selectedWhenRaised, std::optional<QString>(QStringLiteral("Music (1)")));

  // Pressing on empty space must not clear the selection, or the handler would find nothing to act
  // on.
  QTest::mouseDClick(widget.viewport(), Qt::LeftButton, Qt::NoModifier, emptySpace);
  EXPECT_EQ(doubleClicks, 3);
  EXPECT_EQ(selectedWhenRaised, std::optional<QString>(QStringLiteral("Music (1)")));
  EXPECT_EQ(list.selectedItem(), std::optional<QString>(QStringLiteral("Music (1)")));
}

// Enter stands for the double-click on the selected entry; other keys move
// through the list as usual.
TEST(TreeList, EnterOnTheSelectedNodeIsReportedAsADoubleClick) {
  const struct {
    const char* what;
    Qt::Key key;
    bool selected;
    int doubleClicks;
  } cases[] = {
      {"Return on a selected node", Qt::Key_Return, true, 1},
      {"Enter of the keypad on a selected node", Qt::Key_Enter, true, 1},
      {"Return with nothing selected", Qt::Key_Return, false, 0},
      {"Space on a selected node", Qt::Key_Space, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FlatListWidget widget;
    QtTreeList list(&widget);
    list.add(QStringLiteral("Lobby (3)"));
    list.add(QStringLiteral("Music (1)"));
    if (c.selected) widget.item(1)->setSelected(true);
    int doubleClicks = 0;
    std::optional<QString> selectedWhenRaised;
    widget.setDoubleClickHandler([&] {
      ++doubleClicks;
      selectedWhenRaised = list.selectedItem();
    });
    QTest::keyClick(&widget, c.key);
    EXPECT_EQ(doubleClicks, c.doubleClicks);
    if (c.doubleClicks) {
      EXPECT_EQ(selectedWhenRaised, std::optional<QString>(QStringLiteral("Music (1)")));
    }
  }
}

TEST(TreeList, TheContextMenuOffersTheDoubleClickOnTheNodeUnderThePointer) {
  FlatListWidget widget;
  widget.resize(150, 200);
  widget.offerInContextMenu(QStringLiteral("mnuSendMessage"), QStringLiteral("&Send Message"));
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  QtTreeList list(&widget);
  list.add(QStringLiteral("amy"));
  list.add(QStringLiteral("bob"));
  widget.item(0)->setSelected(true);
  std::optional<QString> selectedWhenRaised;
  widget.setDoubleClickHandler([&] { selectedWhenRaised = list.selectedItem(); });

  EXPECT_TRUE(test::pickInContextMenu(widget, widget.item(1), QStringLiteral("mnuSendMessage")));
  EXPECT_EQ(selectedWhenRaised, std::optional<QString>(QStringLiteral("bob")));
}

// A list in a window, after a button the keyboard comes from.
struct ListInAWindow {
  ListInAWindow() {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(before);
    layout->addWidget(widget);
    widget->offerInContextMenu(QStringLiteral("mnuSendMessage"), QStringLiteral("&Send Message"));
    widget->setDoubleClickHandler([this] { raisedOn << list.selectedItem().value_or(QStringLiteral("(none)")); });
    for (const char* nickname : {"amy", "bob", "cy"}) list.add(QString::fromLatin1(nickname));
    window.show();
  }
  bool active() { return test::waitForActiveWindow(&window); }

  QWidget window;
  QPushButton* before = new QPushButton(QStringLiteral("before"));
  FlatListWidget* widget = new FlatListWidget;
  QtTreeList list{widget};
  QStringList raisedOn;
};

// The keyboard arriving in a list selects the entry it stands on, so that
// Enter acts on it and Down goes to the next one; a click decides for itself.
TEST(TreeList, TheKeyboardArrivingSelectsTheCurrentEntry) {
  const struct {
    const char* what;
    std::function<void(ListInAWindow&)> arrive;
    std::optional<QString> selected;
  } cases[] = {
      {"Tab, nothing current yet", [](ListInAWindow& l) { QTest::keyClick(l.before, Qt::Key_Tab); }, QStringLiteral("amy")},
      {"Tab back to an entry made current before",
       [](ListInAWindow& l) {
         l.widget->setCurrentRow(2, QItemSelectionModel::NoUpdate);
         l.before->setFocus();
         QTest::keyClick(l.before, Qt::Key_Tab);
       },
       QStringLiteral("cy")},
      {"Tab keeps a selection there is",
       [](ListInAWindow& l) {
         l.widget->item(1)->setSelected(true);
         QTest::keyClick(l.before, Qt::Key_Tab);
       },
       QStringLiteral("bob")},
      {"a click on the space below the entries",
       [](ListInAWindow& l) { QTest::mouseClick(l.widget->viewport(), Qt::LeftButton, {}, QPoint(5, l.widget->viewport()->height() - 2)); },
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ListInAWindow l;
    ASSERT_TRUE(l.active());
    l.before->setFocus();
    c.arrive(l);
    ASSERT_TRUE(l.widget->hasFocus());
    EXPECT_EQ(l.list.selectedItem(), c.selected);
  }

  ListInAWindow l;
  ASSERT_TRUE(l.active());
  l.before->setFocus();
  QTest::keyClick(l.before, Qt::Key_Tab);
  QTest::keyClick(l.widget, Qt::Key_Return);
  QTest::keyClick(l.widget, Qt::Key_Down);
  QTest::keyClick(l.widget, Qt::Key_Return);
  EXPECT_EQ(l.raisedOn, (QStringList{"amy", "bob"}));
}

// Shift+F10 and the Menu key open the menu a right click opens, on the
// selected entry, with its entry active: Enter picks it.
TEST(TreeList, ShiftF10AndTheMenuKeyOpenTheContextMenuWithItsEntryActive) {
  for (const auto key : {test::MenuKey::ShiftF10, test::MenuKey::Menu}) {
    SCOPED_TRACE(key == test::MenuKey::Menu ? "Menu" : "Shift+F10");
    ListInAWindow l;
    ASSERT_TRUE(l.active());
    l.before->setFocus();
    QTest::keyClick(l.before, Qt::Key_Tab);
    QTest::keyClick(l.widget, Qt::Key_Down);
    EXPECT_EQ(test::activeEntryOfKeyboardMenu(*l.widget, key, true), QStringLiteral("mnuSendMessage"));
    EXPECT_EQ(l.raisedOn, QStringList{"bob"});
  }
}

}  // namespace
}  // namespace yarnek::qtui
