// The rich-text box as the transcript writers and the compose handlers use it.

#include "ui/qt/rich_text_box.h"

#include "qt_printers.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <vector>

namespace yarnek::qtui {
namespace {

using Role = QtRichTextBox::Role;

struct SeenRun {
  QString text;
  bool bold;
  QColor colour;  // invalid: the box's own colour
  bool operator==(const SeenRun&) const = default;
};

void PrintTo(const SeenRun& run, std::ostream* os) {
  *os << "{\"" << run.text.toStdString() << "\", " << (run.bold ? "bold" : "plain") << ", "
      << (run.colour.isValid() ? run.colour.name().toStdString() : "default") << "}";
}

// The box's characters as runs of equal bold and colour, line breaks left
// out (text() shows where they are).
std::vector<SeenRun> runsOf(const QtRichTextBox& box) {
  std::vector<SeenRun> runs;
  for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      const bool bold = format.fontWeight() >= QFont::Bold;
      const QColor colour =
          format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color() : QColor();
      if (!runs.empty() && runs.back().bold == bold && runs.back().colour == colour)
        runs.back().text += it.fragment().text();
      else
        runs.push_back({it.fragment().text(), bold, colour});
    }
  }
  return runs;
}

void appendChatLine(QtRichTextBox& box, const QString& nick, const QString& message, ui::Colour nickColour) {
  box.setSelStart(box.textLength());
  box.setSelBold(true);
  box.setSelColor(nickColour);
  box.setSelText(nick + QStringLiteral(": "));
  box.setSelBold(false);
  box.setSelColor(ui::Black);
  box.setSelText(message + QStringLiteral("\r\n"));
}

const QColor kRed(255, 0, 0), kBlue(0, 0, 255), kGreen(0, 128, 0), kBlack(0, 0, 0);

TEST(RichTextBox, RunsKeepTheirOwnBoldAndColour) {
  QtRichTextBox box(Role::Transcript);
  box.setSelStart(box.textLength());
  box.setSelBold(false);
  box.setSelColor(ui::Green);
  box.setSelText(QStringLiteral("\r\n\r\n  You have entered "));
  box.setSelBold(true);  // the colour stays in force
  box.setSelText(QStringLiteral("\"Lobby\". "));
  box.setSelBold(false);
  box.setSelColor(ui::Black);
  box.setSelText(QStringLiteral("Enjoy!\r\n\r\n"));
  appendChatLine(box, QStringLiteral("alice"), QStringLiteral("hi"), ui::Blue);
  appendChatLine(box, QStringLiteral("me"), QString(), ui::Red);

  const std::vector<SeenRun> expected = {
      {QStringLiteral("  You have entered "), false, kGreen},
      {QStringLiteral("\"Lobby\". "), true, kGreen},
      {QStringLiteral("Enjoy!"), false, kBlack},
      {QStringLiteral("alice: "), true, kBlue},
      {QStringLiteral("hi"), false, kBlack},
      {QStringLiteral("me: "), true, kRed},
  };
  EXPECT_EQ(runsOf(box), expected);
  const QString text = QStringLiteral("\r\n\r\n  You have entered \"Lobby\". Enjoy!\r\n\r\nalice: hi\r\nme: \r\n");
  EXPECT_EQ(box.text(), text);
  EXPECT_EQ(box.textLength(), text.size());
}

TEST(RichTextBox, EmptyingTheTextDropsAllFormatting) {
  QtRichTextBox box(Role::Transcript);
  box.setSelBold(true);
  box.setSelColor(ui::Red);
  box.setSelText(QStringLiteral("old\r\n"));
  box.setText(QString());
  EXPECT_EQ(box.text(), QString());
  EXPECT_EQ(box.textLength(), 0);

  box.setSelStart(box.textLength());  // on an empty box: the very start
  box.setSelText(QStringLiteral("new"));
  EXPECT_EQ(runsOf(box), (std::vector<SeenRun>{{QStringLiteral("new"), false, QColor()}}));
}

TEST(RichTextBox, MarkupIsShownAsWritten) {
  const QString markup = QStringLiteral("<b>bold?</b> &amp; <img src=x> <a href='y'>z</a>");
  QtRichTextBox box(Role::Transcript);
  box.setSelText(markup);
  EXPECT_EQ(box.text(), markup);
  EXPECT_EQ(box.document()->toPlainText(), markup);
  EXPECT_EQ(runsOf(box).size(), 1u);
}

TEST(RichTextBox, ChangeIsRaisedForTypedAndWrittenText) {
  QtRichTextBox box(Role::Compose);
  int changes = 0;
  box.setChangeHandler([&] { ++changes; });
  QTest::keyClicks(&box, QStringLiteral("hi"));
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(box.text(), QStringLiteral("hi"));
  changes = 0;
  box.setText(QString());
  EXPECT_GE(changes, 1);
  EXPECT_EQ(box.text(), QString());
}

TEST(RichTextBox, EnterGoesToTheKeyHandlerAndASwallowedKeyLeavesNoLineBreak) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int shift;
  };
  const Case cases[] = {
      {Qt::Key_Return, Qt::NoModifier, 0},
      {Qt::Key_Return, Qt::ShiftModifier, 1},
      {Qt::Key_Return, Qt::ControlModifier, 2},
      {Qt::Key_Enter, Qt::KeypadModifier, 0},
  };
  for (const Case& c : cases) {
    QtRichTextBox box(Role::Compose);
    box.setText(QStringLiteral("message"));
    std::vector<std::pair<int, int>> keyDowns;
    box.setKeyDownHandler([&](int& keyCode, int shift) {
      keyDowns.emplace_back(keyCode, shift);
      keyCode = 0;
    });
    QTest::keyClick(&box, c.key, c.modifiers);
    EXPECT_EQ(keyDowns, (std::vector<std::pair<int, int>>{{13, c.shift}}));
    EXPECT_EQ(box.text(), QStringLiteral("message"));
  }

  // Only the handler's 0 swallows the key.
  QtRichTextBox box(Role::Compose);
  box.setKeyDownHandler([](int&, int) {});
  QTest::keyClick(&box, Qt::Key_Return);
  EXPECT_EQ(box.text(), QStringLiteral("\r\n"));
}

TEST(RichTextBox, FollowsNewLinesOnlyWhileTheReaderIsAtTheBottom) {
  QtRichTextBox box(Role::Transcript);
  box.resize(200, 100);
  box.show();
  QScrollBar* bar = box.verticalScrollBar();
  for (int i = 0; i < 200; ++i) appendChatLine(box, QStringLiteral("n"), QString::number(i), ui::Blue);
  QCoreApplication::processEvents();  // lines written in one go are laid out and scrolled to together
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());

  bar->setValue(10);  // the reader scrolls up
  for (int i = 0; i < 20; ++i) appendChatLine(box, QStringLiteral("n"), QStringLiteral("more"), ui::Blue);
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->value(), 10);

  bar->setValue(bar->maximum());  // and back down
  appendChatLine(box, QStringLiteral("n"), QStringLiteral("last"), ui::Blue);
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(RichTextBox, LinesWrittenWhileHiddenShowAtTheBottomOnceShown) {
  QtRichTextBox box(Role::Transcript);
  box.resize(200, 100);
  for (int i = 0; i < 200; ++i) appendChatLine(box, QStringLiteral("n"), QString::number(i), ui::Blue);
  QCoreApplication::processEvents();
  box.show();
  QCoreApplication::processEvents();
  QScrollBar* bar = box.verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  // At the bottom edge: the last line, or the empty line its line break opens.
  const QTextBlock lastShown = box.cursorForPosition(QPoint(5, box.viewport()->height() - 5)).block();
  EXPECT_GE(lastShown.blockNumber(), box.document()->blockCount() - 2) << lastShown.text().toStdString();
}

TEST(RichTextBox, TranscriptIsReadOnlyAndCopiesWithItsStyles) {
  QtRichTextBox box(Role::Transcript);
  box.show();
  appendChatLine(box, QStringLiteral("alice"), QStringLiteral("hi"), ui::Blue);
  QTest::keyClicks(&box, QStringLiteral("typed"));
  EXPECT_EQ(box.text(), QStringLiteral("alice: hi\r\n"));

  QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->text(), QStringLiteral("alice: hi\n"));
  ASSERT_TRUE(copied->hasHtml());
  EXPECT_TRUE(copied->html().contains(QStringLiteral("font-weight"))) << copied->html().toStdString();
  EXPECT_TRUE(copied->html().contains(QStringLiteral("#0000ff"))) << copied->html().toStdString();
}

}  // namespace
}  // namespace yarnek::qtui
