// A screen reader reads the transcript view's plain text, not only its name.

#include "ui/qt/transcript_view.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace yarnek::qtui {
namespace {

TEST(TranscriptAccessibleTest, ExposesPlainTextThroughTheTextInterface) {
  TranscriptView view;
  view.setAccessibleName(QStringLiteral("rtbChat"));
  view.setSelBold(true);
  view.setSelText(QStringLiteral("Ann: "));
  view.setSelBold(false);
  view.setSelText(QStringLiteral("<b>hi</b> caf\u00e9 \u20ac\r\n"));
  view.setSelText(QStringLiteral("Bob: yo"));
  const QString all = QStringLiteral("Ann: <b>hi</b> caf\u00e9 \u20ac\r\nBob: yo");
  ASSERT_EQ(view.text(), all);

  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("rtbChat"));
  EXPECT_EQ(accessible->text(QAccessible::Value), all);
  EXPECT_TRUE(accessible->state().readOnly);

  QAccessibleTextInterface* text = accessible->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->characterCount(), all.size());
  EXPECT_EQ(text->text(0, text->characterCount()), all);
  EXPECT_EQ(text->text(5, 14), QStringLiteral("<b>hi</b>"));
  EXPECT_EQ(text->text(all.size() - 7, all.size() + 10), QStringLiteral("Bob: yo"));  // clipped at the end
  int start = -1, end = -1;
  EXPECT_EQ(text->textAtOffset(all.size() - 2, QAccessible::LineBoundary, &start, &end), QStringLiteral("Bob: yo"));

  // Text added later is read too: the interface reads the view, not a copy.
  view.setSelText(QStringLiteral("!"));
  EXPECT_EQ(text->characterCount(), all.size() + 1);
}

}  // namespace
}  // namespace yarnek::qtui
