// The compose box as the compose handlers use it, and styled text written to it.

#include "ui/qt/windows/rich_text_box.h"

#include "qt_printers.h"

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace yarnek::qtui {
namespace {

struct SeenRun {
  QString text;
  bool bold;
  QColor colour;  // invalid: the box's own colour
  bool operator==(const SeenRun&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SeenRun. Without it a failed comparison would not print the runs in readable form.
void PrintTo(const SeenRun& run, std::ostream* os) {
  *os << "{\"" << run.text.toStdString() << "\", " << (run.bold ? "bold" : "plain") << ", "
      << (run.colour.isValid() ? run.colour.name().toStdString() : "default") << "}";
}

// The box's characters as runs of equal bold and colour, line breaks left
// out (text() shows where they are).
std::vector<SeenRun> runsOf(const QtRichTextBox& box) {
  std::vector<SeenRun> runs;
  // Each line of the document is a block, and each block is made of fragments that have one
  // format. An empty line has no fragments and so adds nothing to the result.
  for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      const bool bold = format.fontWeight() >= QFont::Bold;
      // The property is checked first because foreground() on a format without one gives a default
      // brush, whose colour is black. Text in the box's own colour would then look the same as
      // text that was set to black.
      const QColor colour =
          format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color() : QColor();
      // Neighbouring fragments with the same look are joined, so the result does not depend on how
      // Qt divides the text. This also joins across lines: two lines of equal format come out as
      // one run.
      if (!runs.empty() && runs.back().bold == bold && runs.back().colour == colour)
        runs.back().text += it.fragment().text();
      else
        runs.push_back({it.fragment().text(), bold, colour});
    }
  }
  return runs;
}

// Writes one line as the chat does, with a bold coloured nickname and then a plain black message.
// Bold and colour are set before each setSelText because they style the text written next. Both
// are set again before the message, or it would carry on in the nickname's style.
void appendChatLine(QtRichTextBox& box, const QString& nick, const QString& message, ui::Colour nickColour) {
  box.setSelStart(box.textLength());
  box.setSelBold(true);
  box.setSelColor(nickColour);
  box.setSelText(nick + QStringLiteral(": "));
  box.setSelBold(false);
  box.setSelColor(ui::Black);
  box.setSelText(message + QStringLiteral("\r\n"));
}

// The colours that ui::Red, ui::Blue, ui::Green and ui::Black should have in the document. Green
// is 0, 128, 0, which is Qt::darkGreen and not the brighter Qt::green.
const QColor kRed(255, 0, 0), kBlue(0, 0, 255), kGreen(0, 128, 0), kBlack(0, 0, 0);

TEST(RichTextBox, RunsKeepTheirOwnBoldAndColour) {
  QtRichTextBox box;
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

  // The last line has an empty message, so after "me: " only a line break was written and no black
  // run follows. The line breaks themselves are checked through text() below.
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
  QtRichTextBox box;
  box.setSelBold(true);
  box.setSelColor(ui::Red);
  box.setSelText(QStringLiteral("old\r\n"));
  box.setText(QString());
  EXPECT_EQ(box.text(), QString());
  EXPECT_EQ(box.textLength(), 0);

  box.setSelStart(box.textLength());  // on an empty box: the very start
  box.setSelText(QStringLiteral("new"));
  // Bold and red were still in force when the text was emptied. The new text must be plain with an
  // invalid colour, which means that no colour is set at all; an explicit black would fail here.
  EXPECT_EQ(runsOf(box), (std::vector<SeenRun>{{QStringLiteral("new"), false, QColor()}}));
}

TEST(RichTextBox, MarkupIsShownAsWritten) {
  const QString markup = QStringLiteral("<b>bold?</b> &amp; <img src=x> <a href='y'>z</a>");
  QtRichTextBox box;
  box.setSelText(markup);
  EXPECT_EQ(box.text(), markup);
  EXPECT_EQ(box.document()->toPlainText(), markup);
  // A parsed <b> or <a> would give a run of its own or lose its tags, so one run with the full
  // text shows that nothing was read as markup.
  EXPECT_EQ(runsOf(box).size(), 1u);
}

TEST(RichTextBox, ChangeIsRaisedForTypedAndWrittenText) {
  QtRichTextBox box;
  int changes = 0;
  box.setChangeHandler([&] { ++changes; });
  QTest::keyClicks(&box, QStringLiteral("hi"));
  // keyClicks sends the keys one by one, so two letters raise two changes.
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(box.text(), QStringLiteral("hi"));
  changes = 0;
  box.setText(QString());
  // How often setText raises the change is left open; it only has to be raised at least once.
  EXPECT_GE(changes, 1);
  EXPECT_EQ(box.text(), QString());
}

TEST(RichTextBox, EnterGoesToTheKeyHandlerAndASwallowedKeyLeavesNoLineBreak) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // The modifiers as the handler gets them: 1 for Shift, 2 for Ctrl, and 0 when the only
    // modifier is the keypad's.
    int shift;
  };
  const Case cases[] = {
      {Qt::Key_Return, Qt::NoModifier, 0},
      {Qt::Key_Return, Qt::ShiftModifier, 1},
      {Qt::Key_Return, Qt::ControlModifier, 2},
      {Qt::Key_Enter, Qt::KeypadModifier, 0},
  };
  for (const Case& c : cases) {
    QtRichTextBox box;
    box.setText(QStringLiteral("message"));
    std::vector<std::pair<int, int>> keyDowns;
    // The key code is passed by reference, and the handler answers through it: setting it to 0
    // tells the box to drop the key.
    box.setKeyDownHandler([&](int& keyCode, int shift) {
      keyDowns.emplace_back(keyCode, shift);
      keyCode = 0;
    });
    QTest::keyClick(&box, c.key, c.modifiers);
    // Return and the keypad's Enter both arrive as 13, and the handler is called once for each key
    // press.
    EXPECT_EQ(keyDowns, (std::vector<std::pair<int, int>>{{13, c.shift}}));
    EXPECT_EQ(box.text(), QStringLiteral("message"));
  }

  // Only the handler's 0 swallows the key.
  QtRichTextBox box;
  box.setKeyDownHandler([](int&, int) {});
  QTest::keyClick(&box, Qt::Key_Return);
  // This handler leaves the code at 13, so the box carries out the key, and the new line reads
  // back as CR LF.
  EXPECT_EQ(box.text(), QStringLiteral("\r\n"));
}

// Up and Down without modifiers (the keypad's arrows too) call back what was
// sent; with a modifier they keep the box's own meaning.
TEST(RichTextBox, OnlyPlainUpAndDownCallBackWhatWasSent) {
  const struct {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    bool recalls;
  } cases[] = {
      {"Up", Qt::NoModifier, true},
      {"keypad Up", Qt::KeypadModifier, true},
      {"Shift+Up", Qt::ShiftModifier, false},
      {"Ctrl+Up", Qt::ControlModifier, false},
      {"Alt+Up", Qt::AltModifier, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QtRichTextBox box;
    box.rememberSent(QStringLiteral("sent"));
    QTest::keyClicks(&box, QStringLiteral("draft"));
    int changes = 0;
    // Set only after the draft was typed, so that the count covers nothing but the arrow key.
    box.setChangeHandler([&] { ++changes; });

    QTest::keyClick(&box, Qt::Key_Up, c.modifiers);
    EXPECT_EQ(box.text(), c.recalls ? QStringLiteral("sent") : QStringLiteral("draft"));
    // With a modifier the draft never left the box, so there is nothing for Down to give back.
    if (!c.recalls) continue;
    EXPECT_TRUE(box.textCursor().atEnd());
    EXPECT_GE(changes, 1) << "the window updates its Send button from Change";

    // "sent" is the newest entry, so one Down goes past it and brings back the draft that Up put
    // aside.
    QTest::keyClick(&box, Qt::Key_Down, c.modifiers);
    EXPECT_EQ(box.text(), QStringLiteral("draft"));
    EXPECT_TRUE(box.textCursor().atEnd());
  }
}

// A text with line breaks (pasted, or called back) is walked line by line
// first: Up calls back only from the first line, Down only from the last.
TEST(RichTextBox, TheArrowsWalkTheLinesBeforeTheyCallBack) {
  const QString lines = QStringLiteral("one\r\ntwo\r\nthree");
  QtRichTextBox box;
  box.rememberSent(QStringLiteral("older"));
  box.rememberSent(lines);
  const struct {
    Qt::Key key;
    QString text;
    int line;  // the caret's
  } steps[] = {
      {Qt::Key_Up, lines, 2}, {Qt::Key_Up, lines, 1}, {Qt::Key_Up, lines, 0}, {Qt::Key_Down, lines, 1},
      {Qt::Key_Up, lines, 0}, {Qt::Key_Up, QStringLiteral("older"), 0}, {Qt::Key_Down, lines, 2},
      {Qt::Key_Down, QString(), 0},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    QTest::keyClick(&box, steps[i].key);
    EXPECT_EQ(box.text(), steps[i].text);
    // Every line break starts a new block, so the block number is the caret's line, counted from
    // 0.
    EXPECT_EQ(box.textCursor().blockNumber(), steps[i].line);
  }
}

}  // namespace
}  // namespace yarnek::qtui
