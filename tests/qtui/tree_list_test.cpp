// The flat tree lists: 1-based nodes in the order added, and the double-click
// that acts on the selected node wherever it lands.

#include "ui/qt/windows/flat_tree_list.h"

#include "qt_printers.h"

#include <QTest>

#include <gtest/gtest.h>

namespace yarnek::qtui {
namespace {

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
  widget.setDoubleClickHandler([&] {
    ++doubleClicks;
    selectedWhenRaised = list.selectedItem();
  });
  const QPoint emptySpace(20, 190);

  QTest::mouseDClick(widget.viewport(), Qt::LeftButton, Qt::NoModifier, emptySpace);
  EXPECT_EQ(doubleClicks, 1);  // an empty list: raised, nothing selected
  EXPECT_EQ(selectedWhenRaised, std::nullopt);

  list.add(QStringLiteral("Lobby (3)"));
  list.add(QStringLiteral("Music (1)"));
  const QPoint onMusic = widget.visualItemRect(widget.item(1)).center();
  QTest::mouseDClick(widget.viewport(), Qt::LeftButton, Qt::NoModifier, onMusic);
  EXPECT_EQ(doubleClicks, 2);
  EXPECT_EQ(selectedWhenRaised, std::optional<QString>(QStringLiteral("Music (1)")));

  QTest::mouseDClick(widget.viewport(), Qt::LeftButton, Qt::NoModifier, emptySpace);
  EXPECT_EQ(doubleClicks, 3);
  EXPECT_EQ(selectedWhenRaised, std::optional<QString>(QStringLiteral("Music (1)")));
  EXPECT_EQ(list.selectedItem(), std::optional<QString>(QStringLiteral("Music (1)")));
}

}  // namespace
}  // namespace yarnek::qtui
