// The transcript view: what the transcript writers and a reader rely on, on
// the offscreen platform; and the two parts it stands on, the compact line
// store and the wrapped-row sums, against plain reference models.

#include "ui/qt/transcript/transcript_colours.h"
#include "ui/qt/transcript/transcript_lines.h"
#include "ui/qt/transcript/transcript_view.h"
#include "ui/qt/transcript/wrapped_rows.h"

#include "qt_printers.h"
#include "transcript_clicks.h"
#include "transcript_runs.h"
#include "wait_until.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextCharFormat>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace yarnek::qtui {

void PrintTo(const StyledRun& run, std::ostream* os) {
  *os << "{\"" << run.text.toStdString() << "\", " << (run.bold ? "bold" : "plain") << ", " << std::hex
      << run.colour << std::dec << "}";
}

namespace {

void appendChatLine(ui::RichTextBox& box, const QString& nick, const QString& message, ui::Colour nickColour) {
  box.setSelStart(box.textLength());
  box.setSelBold(true);
  box.setSelColor(nickColour);
  box.setSelText(nick + QStringLiteral(": "));
  box.setSelBold(false);
  box.setSelColor(ui::Black);
  box.setSelText(message + QStringLiteral("\r\n"));
}

// A shown transcript at the room window's size, with its scroll bar.
struct ShownView {
  ShownView(int width = 369, int height = 241) {
    view.resize(width, height);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
  }
  QScrollBar& bar() { return *view.verticalScrollBar(); }
  // The view updates its scroll bar once per frame; waits for it.
  bool settled() { return test::waitUntilSettled(view); }
  bool atBottom() { return bar().value() == bar().maximum(); }
  TranscriptView view;
};

const QMimeData* copyWith(QWidget& widget, QKeySequence::StandardKey key) {
  QTest::keySequence(&widget, QKeySequence(key));
  return QGuiApplication::clipboard()->mimeData();
}

TEST(TranscriptView, RunsKeepTheirOwnBoldAndColour) {
  TranscriptView box;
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

  const std::vector<StyledRun> expected = {
      {QStringLiteral("\r\n\r\n"), false, ui::Black},  // breaks before any text: the box's own look
      {QStringLiteral("  You have entered "), false, ui::Green},
      {QStringLiteral("\"Lobby\". "), true, ui::Green},
      {QStringLiteral("Enjoy!\r\n\r\n"), false, ui::Black},
      {QStringLiteral("alice: "), true, ui::Blue},
      {QStringLiteral("hi\r\n"), false, ui::Black},
      {QStringLiteral("me: \r\n"), true, ui::Red},
  };
  EXPECT_EQ(styledRunsOf(box.lines()), expected);
  const QString text = QStringLiteral("\r\n\r\n  You have entered \"Lobby\". Enjoy!\r\n\r\nalice: hi\r\nme: \r\n");
  EXPECT_EQ(box.text(), text);
  EXPECT_EQ(box.textLength(), text.size());
}

TEST(TranscriptView, EmptyingTheTextDropsAllFormatting) {
  TranscriptView box;
  box.setSelBold(true);
  box.setSelColor(ui::Red);
  box.setSelText(QStringLiteral("old\r\nlines\r\n"));
  box.setText(QString());
  EXPECT_EQ(box.text(), QString());
  EXPECT_EQ(box.textLength(), 0);
  EXPECT_TRUE(styledRunsOf(box.lines()).empty());

  box.setSelStart(box.textLength());
  box.setSelText(QStringLiteral("new"));
  EXPECT_EQ(styledRunsOf(box.lines()), (std::vector<StyledRun>{{QStringLiteral("new"), false, ui::Black}}));
}

TEST(TranscriptView, FollowsNewLinesOnlyWhileTheReaderIsAtTheBottom) {
  ShownView shown(200, 100);
  for (int i = 0; i < 200; ++i) appendChatLine(shown.view, QStringLiteral("n"), QString::number(i), ui::Blue);
  ASSERT_TRUE(test::waitUntil([&] { return shown.bar().maximum() > 0 && shown.atBottom(); }));

  shown.bar().setValue(10);  // the reader scrolls up
  const int maximumBefore = shown.bar().maximum();
  for (int i = 0; i < 20; ++i) appendChatLine(shown.view, QStringLiteral("n"), QStringLiteral("more"), ui::Blue);
  ASSERT_TRUE(test::waitUntil([&] { return shown.bar().maximum() > maximumBefore; }));
  EXPECT_EQ(shown.bar().value(), 10);

  QTest::keyClick(&shown.view, Qt::Key_PageDown);  // a page down, still above the bottom
  EXPECT_EQ(shown.bar().value(), 10 + shown.bar().pageStep());
  appendChatLine(shown.view, QStringLiteral("n"), QStringLiteral("and more"), ui::Blue);
  ASSERT_TRUE(shown.settled());
  EXPECT_EQ(shown.bar().value(), 10 + shown.bar().pageStep());

  QTest::keyClick(&shown.view, Qt::Key_End, Qt::ControlModifier);  // back to the bottom: following again
  EXPECT_TRUE(shown.atBottom());
  const int bottomBefore = shown.bar().maximum();
  appendChatLine(shown.view, QStringLiteral("n"), QStringLiteral("last"), ui::Blue);
  ASSERT_TRUE(test::waitUntil([&] { return shown.bar().maximum() > bottomBefore; }));
  EXPECT_TRUE(shown.atBottom());

  QTest::keyClick(&shown.view, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(shown.bar().value(), 0);
  QTest::keyClick(&shown.view, Qt::Key_PageUp);
  EXPECT_EQ(shown.bar().value(), 0);
}

// --- "New messages below" for a reader who scrolled up

QWidget* newMessagesButton(TranscriptView& view) {
  auto* button = view.findChild<QWidget*>(QStringLiteral("cmdNewMessages"));
  return button && button->isVisible() ? button : nullptr;
}

void appendLines(TranscriptView& view, int count) {
  for (int i = 0; i < count; ++i) appendChatLine(view, QStringLiteral("n"), QStringLiteral("line %1").arg(i), ui::Blue);
}

TEST(TranscriptView, NewMessagesBelowShowsForAReaderScrolledUpAndLeadsBackToTheBottom) {
  ShownView shown(200, 100);
  appendLines(shown.view, 100);
  ASSERT_TRUE(test::waitUntil([&] { return shown.bar().maximum() > 0 && shown.atBottom(); }));
  appendLines(shown.view, 5);  // at the bottom: followed, no button
  ASSERT_TRUE(shown.settled());
  EXPECT_TRUE(shown.atBottom());
  EXPECT_EQ(newMessagesButton(shown.view), nullptr);

  // Each way back to the bottom hides it and follows new lines again.
  const struct {
    const char* way;
    std::function<void()> back;
  } ways[] = {
      {"a click on it", [&] { QTest::mouseClick(newMessagesButton(shown.view), Qt::LeftButton); }},
      {"Ctrl+End", [&] { QTest::keyClick(&shown.view, Qt::Key_End, Qt::ControlModifier); }},
      {"the scroll bar", [&] { shown.bar().setValue(shown.bar().maximum()); }},
      {"paging down", [&] {
         for (int i = 0; i < 200 && !shown.atBottom(); ++i) QTest::keyClick(&shown.view, Qt::Key_PageDown);
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    shown.bar().setValue(10);  // the reader scrolls up
    ASSERT_TRUE(shown.settled());
    EXPECT_EQ(newMessagesButton(shown.view), nullptr) << "no new lines yet";
    appendLines(shown.view, 3);
    ASSERT_TRUE(shown.settled());
    ASSERT_NE(newMessagesButton(shown.view), nullptr);
    EXPECT_EQ(shown.bar().value(), 10) << "the text moved under the reader";

    way.back();
    ASSERT_TRUE(shown.settled());
    EXPECT_TRUE(shown.atBottom());
    EXPECT_EQ(newMessagesButton(shown.view), nullptr);
    appendLines(shown.view, 2);
    ASSERT_TRUE(shown.settled());
    EXPECT_TRUE(shown.atBottom());
    EXPECT_EQ(newMessagesButton(shown.view), nullptr);
  }
}

TEST(TranscriptView, NewMessagesBelowSitsAboveTheFindBar) {
  ShownView shown(300, 150);
  appendLines(shown.view, 100);
  ASSERT_TRUE(shown.settled());
  shown.view.openFind();
  shown.bar().setValue(10);
  appendLines(shown.view, 3);
  ASSERT_TRUE(shown.settled());
  QWidget* button = newMessagesButton(shown.view);
  auto* findBar = shown.view.findChild<QWidget*>(QStringLiteral("fraFind"));
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(findBar->isVisible());
  EXPECT_FALSE(button->geometry().intersects(findBar->geometry()));
  EXPECT_LE(button->geometry().bottom(), findBar->geometry().top());

  shown.view.closeFind();  // the button goes down to the bottom
  ASSERT_TRUE(shown.settled());
  EXPECT_GT(button->geometry().bottom(), findBar->geometry().top());
}

// A reader dragging a selection at the bottom while lines arrive: the text
// stays under the pointer, and the selection is the text dragged over.
TEST(TranscriptView, NewLinesDoNotMoveTheTextUnderADragSelection) {
  ShownView shown(300, 150);
  appendLines(shown.view, 100);
  ASSERT_TRUE(test::waitUntil([&] { return shown.bar().maximum() > 0 && shown.atBottom(); }));
  ASSERT_TRUE(shown.settled());
  const int bottom = shown.bar().value();
  QWidget* surface = shown.view.viewport();
  const int row = QFontMetrics(shown.view.font()).lineSpacing();
  const QPoint from(1, 4 + row / 2), to(surface->width() - 2, 4 + row + row / 2);
  const QString expected = shown.view.lines().lineText(shown.view.verticalScrollBar()->value()) + QStringLiteral("\n") +
                           shown.view.lines().lineText(shown.view.verticalScrollBar()->value() + 1);

  QTest::mousePress(surface, Qt::LeftButton, {}, from);
  appendLines(shown.view, 5);
  ASSERT_TRUE(shown.settled());
  EXPECT_EQ(shown.bar().value(), bottom);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), surface->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(surface, &move);
  appendLines(shown.view, 5);
  ASSERT_TRUE(shown.settled());
  QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
  ASSERT_TRUE(shown.settled());
  EXPECT_EQ(shown.bar().value(), bottom);
  EXPECT_NE(newMessagesButton(shown.view), nullptr);
  EXPECT_EQ(copyWith(shown.view, QKeySequence::Copy)->text(), expected);

  // Without the button held, lines arriving at the bottom are followed as ever.
  QTest::mouseClick(newMessagesButton(shown.view), Qt::LeftButton);
  appendLines(shown.view, 5);
  ASSERT_TRUE(shown.settled());
  EXPECT_TRUE(shown.atBottom());
}

TEST(TranscriptView, LongLinesWrapAndEveryRowCanBeScrolledTo) {
  ShownView shown(200, 100);
  QString longLine;
  for (int i = 0; i < 60; ++i) longLine += QStringLiteral("word%1 ").arg(i);
  appendChatLine(shown.view, QStringLiteral("n"), longLine, ui::Blue);
  // One line taller than the view: the scroll range covers its wrapped rows.
  ASSERT_TRUE(test::waitUntil([&] { return shown.bar().maximum() > 0; }));
  EXPECT_TRUE(shown.atBottom());

  // The same after the width changes (it wraps anew), and the view stays at the bottom.
  const int maximumBefore = shown.bar().maximum();
  shown.view.resize(400, 100);
  ASSERT_TRUE(test::waitUntil([&] { return shown.bar().maximum() < maximumBefore; }));
  EXPECT_GT(shown.bar().maximum(), 0);
  EXPECT_TRUE(shown.atBottom());
}

TEST(TranscriptView, SelectAllAndCopyGivePlainTextAndEscapedStyledHtml) {
  ShownView shown;
  appendChatLine(shown.view, QStringLiteral("alice"), QStringLiteral("<b>not bold</b> & <img src=x>"), ui::Blue);
  appendChatLine(shown.view, QStringLiteral("me"), QStringLiteral("ok"), ui::Red);
  shown.view.setFocus();
  QTest::keyClicks(&shown.view, QStringLiteral("typed"));  // read-only: typing changes nothing
  EXPECT_EQ(shown.view.textLength(), shown.view.text().size());
  EXPECT_FALSE(shown.view.text().contains(QStringLiteral("typed")));

  QTest::keySequence(&shown.view, QKeySequence(QKeySequence::SelectAll));
  const QMimeData* copied = copyWith(shown.view, QKeySequence::Copy);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->text(), QStringLiteral("alice: <b>not bold</b> & <img src=x>\nme: ok\n"));
  ASSERT_TRUE(copied->hasHtml());
  const QString html = copied->html();
  EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;not bold&lt;/b&gt; &amp; &lt;img src=x&gt;"))) << html.toStdString();
  EXPECT_FALSE(html.contains(QStringLiteral("<b>"))) << html.toStdString();
  EXPECT_FALSE(html.contains(QStringLiteral("<img"))) << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("font-weight:bold; color:#0000ff;\">alice: <"))) << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("font-weight:bold; color:#ff0000;\">me: <"))) << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("color:#000000;\">ok<"))) << html.toStdString();
}

// Press, drag with the button held, release.
void drag(QWidget* surface, QPoint from, QPoint to) {
  QTest::mousePress(surface, Qt::LeftButton, {}, from);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), surface->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(surface, &move);
  QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
}

TEST(TranscriptView, DraggingTheMouseSelectsAndCopiesPartOfTheText) {
  ShownView shown;
  appendChatLine(shown.view, QStringLiteral("alice"), QStringLiteral("hi"), ui::Blue);
  appendChatLine(shown.view, QStringLiteral("bob"), QStringLiteral("hello there"), ui::Blue);
  ASSERT_TRUE(shown.settled());
  QWidget* surface = shown.view.viewport();
  const int row = QFontMetrics(shown.view.font()).lineSpacing();
  const int firstRow = 4 + row / 2, secondRow = 4 + row + row / 2;

  // From the very start of the first line to the far right of its row.
  drag(surface, QPoint(1, firstRow), QPoint(surface->width() - 2, firstRow));
  const QMimeData* copied = copyWith(shown.view, QKeySequence::Copy);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->text(), QStringLiteral("alice: hi"));

  // Down to the start of the second line: the first line and its break.
  drag(surface, QPoint(1, firstRow), QPoint(1, secondRow));
  EXPECT_EQ(copyWith(shown.view, QKeySequence::Copy)->text(), QStringLiteral("alice: hi\n"));
}

// --- web addresses in the text

// One chat line with two addresses and plain text around them, shown, and
// the URLs that clicks hand to the desktop.
struct LinkLine {
  LinkLine() {
    appendChatLine(shown.view, kNick, kMessage, ui::Blue);
    EXPECT_TRUE(shown.settled());
  }
  QWidget* surface() { return shown.view.viewport(); }
  // The middle of the character at `column` of the message, and the place before it.
  QPoint at(qsizetype column) { return test::characterCentre(shown.view, {0, kNick.size() + 2 + column}); }
  QPoint before(qsizetype column) { return test::beforeCharacter(shown.view, {0, kNick.size() + 2 + column}); }
  QPoint onWww() { return at(kMessage.indexOf(u"example") + 2); }
  QPoint onHttps() { return at(kMessage.indexOf(u"https") + 3); }
  QPoint onPlainText() { return at(kMessage.indexOf(u"or") + 1); }
  // What Ctrl+C puts on the clipboard now; a sentinel when nothing is selected.
  QString copied() {
    QGuiApplication::clipboard()->setText(QStringLiteral("(nothing selected)"));
    return copyWith(shown.view, QKeySequence::Copy)->text();
  }
  QList<QUrl> opened() const { return urls.urls(); }

  static inline const QString kNick = QStringLiteral("alice");
  static inline const QString kMessage = QStringLiteral("see www.example.com/a?b=1 or https://example.org");
  static inline const QUrl kWww{QStringLiteral("http://www.example.com/a?b=1")};
  static inline const QUrl kHttps{QStringLiteral("https://example.org")};
  ShownView shown;
  test::OpenedUrls urls;
};

void sendMouse(QWidget* surface, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(at), surface->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(surface, &event);
}

TEST(TranscriptView, AClickOnALinkOpensThatAddressOnceAndNothingElseOpensAnything) {
  LinkLine line;
  QTest::mouseClick(line.surface(), Qt::LeftButton, {}, line.onPlainText());
  QTest::mouseClick(line.surface(), Qt::LeftButton, {}, line.at(-3));  // the nickname
  // Beside the end of the line, which is the end of the second address.
  QTest::mouseClick(line.surface(), Qt::LeftButton, {}, QPoint(line.surface()->width() - 4, line.onHttps().y()));
  EXPECT_EQ(line.opened(), QList<QUrl>{});

  QTest::mouseClick(line.surface(), Qt::LeftButton, {}, line.onWww());
  EXPECT_EQ(line.opened(), QList<QUrl>{LinkLine::kWww});
  EXPECT_EQ(line.copied(), QStringLiteral("(nothing selected)")) << "the click selected text";
  QTest::mouseClick(line.surface(), Qt::LeftButton, {}, line.onHttps());
  EXPECT_EQ(line.opened(), (QList<QUrl>{LinkLine::kWww, LinkLine::kHttps}));

  // The button goes down on one link and comes up on the other, or on plain
  // text: no click on either.
  QTest::mousePress(line.surface(), Qt::LeftButton, {}, line.onWww());
  QTest::mouseRelease(line.surface(), Qt::LeftButton, {}, line.onHttps());
  QTest::mousePress(line.surface(), Qt::LeftButton, {}, line.onHttps());
  QTest::mouseRelease(line.surface(), Qt::LeftButton, {}, line.onPlainText());
  // Nor is a Shift-click, which extends the selection, nor a right click.
  QTest::mouseClick(line.surface(), Qt::LeftButton, Qt::ShiftModifier, line.onWww());
  QTest::mouseClick(line.surface(), Qt::RightButton, {}, line.onWww());
  EXPECT_EQ(line.opened(), (QList<QUrl>{LinkLine::kWww, LinkLine::kHttps}));
}

TEST(TranscriptView, APressOnALinkThatBecomesADragSelectsAndOpensNothing) {
  LinkLine line;
  // From the start of an address to the middle of the same one: its plain text is copied.
  const QPoint from = line.before(LinkLine::kMessage.indexOf(u"www"));
  const QPoint to = line.before(LinkLine::kMessage.indexOf(u"?b"));
  ASSERT_GE((to - from).manhattanLength(), QApplication::startDragDistance());
  drag(line.surface(), from, to);
  EXPECT_EQ(line.opened(), QList<QUrl>{});
  EXPECT_EQ(line.copied(), QStringLiteral("www.example.com/a"));

  // A hand that moves less than a drag still clicks, and selects nothing.
  const QPoint press = line.onWww();
  const QPoint jitter = press + QPoint(QApplication::startDragDistance() - 1, 0);
  ASSERT_EQ(line.at(LinkLine::kMessage.indexOf(u"example") + 2).y(), jitter.y());
  QTest::mousePress(line.surface(), Qt::LeftButton, {}, press);
  sendMouse(line.surface(), QEvent::MouseMove, jitter, Qt::LeftButton);
  QTest::mouseRelease(line.surface(), Qt::LeftButton, {}, jitter);
  EXPECT_EQ(line.opened(), QList<QUrl>{LinkLine::kWww});
  EXPECT_EQ(line.copied(), QStringLiteral("(nothing selected)"));
}

// The first click of a double-click opens the link; the second selects the
// word under it, as on any other text, and opens nothing more. (Qt delivers
// the second press, then the double-click.)
TEST(TranscriptView, ADoubleClickOnALinkSelectsAWordAndOpensItOnce) {
  LinkLine line;
  const QPoint at = line.onWww();
  sendMouse(line.surface(), QEvent::MouseButtonPress, at, Qt::LeftButton);
  sendMouse(line.surface(), QEvent::MouseButtonRelease, at, Qt::NoButton);
  sendMouse(line.surface(), QEvent::MouseButtonPress, at, Qt::LeftButton);
  sendMouse(line.surface(), QEvent::MouseButtonDblClick, at, Qt::LeftButton);
  sendMouse(line.surface(), QEvent::MouseButtonRelease, at, Qt::NoButton);
  EXPECT_EQ(line.opened(), QList<QUrl>{LinkLine::kWww});
  EXPECT_EQ(line.copied(), QStringLiteral("example"));
}

// Enter opens the address the caret stands on, from before its first
// character to after its last, as a click does; elsewhere, or with a
// modifier held, it opens nothing.
TEST(TranscriptView, EnterWithTheCaretOnALinkOpensIt) {
  const qsizetype message = LinkLine::kNick.size() + 2;
  const qsizetype www = message + LinkLine::kMessage.indexOf(u"www"), https = message + LinkLine::kMessage.indexOf(u"https");
  const struct {
    const char* what;
    qsizetype caret;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QList<QUrl> opened;
  } cases[] = {
      {"before the first character", www, Qt::Key_Return, {}, {LinkLine::kWww}},
      {"inside", www + 5, Qt::Key_Return, {}, {LinkLine::kWww}},
      {"after the last character, the line's end", https + 19, Qt::Key_Return, {}, {LinkLine::kHttps}},
      {"the keypad's Enter", https + 3, Qt::Key_Enter, Qt::KeypadModifier, {LinkLine::kHttps}},
      {"on plain text between them", www - 2, Qt::Key_Return, {}, {}},
      {"on the nickname", 1, Qt::Key_Return, {}, {}},
      {"with Shift", www + 5, Qt::Key_Return, Qt::ShiftModifier, {}},
      {"with Ctrl", www + 5, Qt::Key_Return, Qt::ControlModifier, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LinkLine line;
    line.shown.view.selectOffsets(c.caret, c.caret);
    QTest::keyClick(&line.shown.view, c.key, c.modifiers);
    EXPECT_EQ(line.opened(), c.opened);
  }
}

// A screen reader finds the addresses of the caret's line as links among
// the transcript's children: named as they read, placed in its text, each
// opening what a click opens; the same link stays the same child while the
// caret is in its line, and the links go with the line the caret leaves.
TEST(TranscriptView, TheLinksOfTheCaretsLineAreLinksToAScreenReader) {
  LinkLine line;
  TranscriptView& view = line.shown.view;
  appendChatLine(view, QStringLiteral("bob"), QStringLiteral("no address here"), ui::Black);
  QAccessibleInterface* transcript = QAccessible::queryAccessibleInterface(&view);
  ASSERT_NE(transcript, nullptr);
  const auto linksOf = [&] {
    std::vector<QAccessibleInterface*> links;
    for (int i = 0; i < transcript->childCount(); ++i) {
      QAccessibleInterface* child = transcript->child(i);
      if (child && child->role() == QAccessible::Link) links.push_back(child);
    }
    return links;
  };

  view.selectOffsets(2, 2);
  const std::vector<QAccessibleInterface*> links = linksOf();
  ASSERT_EQ(links.size(), 2u);
  const struct {
    QString name;
    QUrl url;
  } expected[] = {{QStringLiteral("www.example.com/a?b=1"), LinkLine::kWww},
                  {QStringLiteral("https://example.org"), LinkLine::kHttps}};
  for (size_t i = 0; i < links.size(); ++i) {
    SCOPED_TRACE(expected[i].name.toStdString());
    QAccessibleInterface* link = links[i];
    EXPECT_EQ(link->text(QAccessible::Name), expected[i].name);
    EXPECT_EQ(link->parent(), transcript);
    EXPECT_EQ(transcript->indexOfChild(link), transcript->childCount() - 2 + int(i));
    QAccessibleHyperlinkInterface* hyperlink = link->hyperlinkInterface();
    ASSERT_NE(hyperlink, nullptr);
    EXPECT_EQ(hyperlink->anchorTarget(), expected[i].url.toString());
    EXPECT_EQ(transcript->textInterface()->text(hyperlink->startIndex(), hyperlink->endIndex()), expected[i].name);
    EXPECT_FALSE(link->rect().isEmpty());
    QAccessibleActionInterface* action = link->actionInterface();
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->actionNames().contains(QAccessibleActionInterface::pressAction()));
    action->doAction(QAccessibleActionInterface::pressAction());
  }
  EXPECT_EQ(line.opened(), (QList<QUrl>{LinkLine::kWww, LinkLine::kHttps}));

  view.selectOffsets(5, 5);
  EXPECT_EQ(linksOf(), links) << "the same line's links are new children";
  view.selectOffsets(view.textLength() - 2, view.textLength() - 2);
  EXPECT_EQ(linksOf().size(), 0u) << "the line the caret left still offers its links";
  view.selectOffsets(2, 2);
  ASSERT_EQ(linksOf().size(), 2u);
  view.setText(QString());
  EXPECT_EQ(linksOf().size(), 0u) << "an emptied transcript still offers links";
}

TEST(TranscriptView, ThePointerIsAHandOverALinkOnly) {
  LinkLine line;
  const auto pointerAt = [&](QPoint at) {
    sendMouse(line.surface(), QEvent::MouseMove, at, Qt::NoButton);
    return line.surface()->cursor().shape();
  };
  EXPECT_EQ(pointerAt(line.onPlainText()), Qt::IBeamCursor);
  EXPECT_EQ(pointerAt(line.onWww()), Qt::PointingHandCursor);
  EXPECT_EQ(pointerAt(line.onHttps()), Qt::PointingHandCursor);
  EXPECT_EQ(pointerAt(QPoint(line.surface()->width() - 4, line.onHttps().y())), Qt::IBeamCursor);
  EXPECT_EQ(pointerAt(line.onPlainText()), Qt::IBeamCursor);
}

// Each part of a laid-out line: its text and how it is drawn.
struct DrawnPart {
  QString text;
  bool bold = false;
  bool underlined = false;
  QColor colour;
  bool operator==(const DrawnPart&) const = default;
};

void PrintTo(const DrawnPart& part, std::ostream* os) {
  *os << "{\"" << part.text.toStdString() << "\"" << (part.bold ? " bold" : "") << (part.underlined ? " underlined" : "")
      << " " << part.colour.name().toStdString() << "}";
}

std::vector<DrawnPart> drawnParts(TranscriptView& view, qsizetype line) {
  const QTextLayout& layout = view.lineLayout(line);
  std::vector<DrawnPart> parts;
  for (const QTextLayout::FormatRange& range : layout.formats())
    parts.push_back({layout.text().sliced(range.start, range.length), range.format.fontWeight() == QFont::Bold,
                     range.format.fontUnderline(), range.format.foreground().color()});
  return parts;
}

TEST(TranscriptView, LinksAreUnderlinedInTheirRunsColourAndTheTextStaysAsItCame) {
  ShownView shown;
  appendChatLine(shown.view, QStringLiteral("www.nick.example"), QStringLiteral("(http://a.example/x_(y)), ok"),
                 ui::Blue);
  // A run of another colour and bold, as the room's banner has.
  shown.view.setSelColor(ui::Green);
  shown.view.setSelBold(true);
  shown.view.setSelText(QStringLiteral("\"HTTPS://B.example\". "));
  shown.view.setSelBold(false);
  shown.view.setSelText(QStringLiteral("<b>www.c.example</b>\r\n"));
  ASSERT_TRUE(shown.settled());

  const QColor blue(0, 0, 255), black(0, 0, 0), green(0, 0x80, 0);
  ASSERT_EQ(ui::Green, 0x008000u);
  EXPECT_EQ(drawnParts(shown.view, 0), (std::vector<DrawnPart>{
                                           {QStringLiteral("www.nick.example"), true, true, blue},
                                           {QStringLiteral(": "), true, false, blue},
                                           {QStringLiteral("("), false, false, black},
                                           {QStringLiteral("http://a.example/x_(y)"), false, true, black},
                                           {QStringLiteral("), ok"), false, false, black},
                                       }));
  EXPECT_EQ(drawnParts(shown.view, 1), (std::vector<DrawnPart>{
                                           {QStringLiteral("\""), true, false, green},
                                           {QStringLiteral("HTTPS://B.example"), true, true, green},
                                           {QStringLiteral("\". "), true, false, green},
                                           {QStringLiteral("<b>"), false, false, green},
                                           {QStringLiteral("www.c.example"), false, true, green},
                                           {QStringLiteral("</b>"), false, false, green},
                                       }));

  const QString text = QStringLiteral(
      "www.nick.example: (http://a.example/x_(y)), ok\r\n\"HTTPS://B.example\". <b>www.c.example</b>\r\n");
  EXPECT_EQ(shown.view.text(), text);
  QTest::keySequence(&shown.view, QKeySequence(QKeySequence::SelectAll));
  const QMimeData* copied = copyWith(shown.view, QKeySequence::Copy);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->text(), QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  EXPECT_FALSE(copied->html().contains(QStringLiteral("<a"))) << copied->html().toStdString();
  EXPECT_FALSE(copied->html().contains(QStringLiteral("<b>"))) << copied->html().toStdString();
}

// --- dark desktops

// A dark palette as desktops have them (Breeze Dark's colours), or what a
// dark style sheet leaves: a dark background and the text still black.
QPalette darkPalette(QColor base, QColor text) {
  QPalette palette = QApplication::palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Base, base);
    palette.setColor(group, QPalette::Window, base);
    palette.setColor(group, QPalette::Text, text);
    palette.setColor(group, QPalette::WindowText, text);
  }
  return palette;
}

// The application's palette for one test, and the one before it after.
class ApplicationPalette {
 public:
  ApplicationPalette() : before_(QApplication::palette()) {}
  ~ApplicationPalette() { QApplication::setPalette(before_); }
  void set(const QPalette& palette) { QApplication::setPalette(palette); }

 private:
  QPalette before_;
};

TEST(TranscriptColours, LightBackgroundsKeepTheWritersColoursAndDarkOnesLightenThemUntilTheyRead) {
  const QColor white(Qt::white), black(Qt::black);
  const ui::Colour writers[] = {ui::Red, ui::Blue, ui::Green, 0x808080};
  const struct {
    const char* name;
    QColor base;
    QColor text;
  } backgrounds[] = {
      {"white", white, black},
      {"off-white", QColor(0xef, 0xf0, 0xf1), QColor(0x23, 0x26, 0x29)},
      {"black", black, white},
      {"Breeze Dark", QColor(0x23, 0x26, 0x29), QColor(0xef, 0xf0, 0xf1)},
      {"dark grey", QColor(0x35, 0x35, 0x35), QColor(0xdd, 0xdd, 0xdd)},
      {"dark style sheet, black text", QColor(0x1e, 0x1e, 0x1e), black},
  };
  for (const auto& background : backgrounds) {
    SCOPED_TRACE(background.name);
    const TranscriptColours colours(darkPalette(background.base, background.text));
    const bool dark = background.base.lightness() < 128;
    EXPECT_EQ(colours.darkBackground(), dark);
    // The text itself is the palette's, unless that would not show at all.
    const QColor text = colours.shown(ui::Black);
    EXPECT_GE(contrastRatio(text, background.base), 4.5) << text.name().toStdString();
    if (contrastRatio(background.text, background.base) >= 4.5) {
      EXPECT_EQ(text, background.text);
    }
    // Earlier lines are dimmer than the text, but they read; the palette
    // here leaves the placeholder colour at the light palette's.
    const QColor muted = colours.muted();
    const QColor mutedOnBase = QColor::fromRgbF(
        float(muted.redF() * muted.alphaF() + background.base.redF() * (1 - muted.alphaF())),
        float(muted.greenF() * muted.alphaF() + background.base.greenF() * (1 - muted.alphaF())),
        float(muted.blueF() * muted.alphaF() + background.base.blueF() * (1 - muted.alphaF())));
    EXPECT_GE(contrastRatio(mutedOnBase, background.base), 3.0) << muted.name().toStdString();
    EXPECT_LT(contrastRatio(mutedOnBase, background.base), contrastRatio(text, background.base));
    for (const ui::Colour colour : writers) {
      const QColor stored = storedColour(colour), shown = colours.shown(colour);
      SCOPED_TRACE(stored.name().toStdString() + " shown as " + shown.name().toStdString());
      if (!dark) {
        EXPECT_EQ(shown, stored);
        continue;
      }
      EXPECT_GE(contrastRatio(shown, background.base), 4.5);
      EXPECT_GE(shown.lightness(), stored.lightness());
      // The same colour, lighter: its hue and saturation stay.
      EXPECT_EQ(shown.hslHue(), stored.hslHue());
      EXPECT_NEAR(shown.hslSaturation(), stored.hslSaturation(), 3);
      // No lighter than it must be: on a dark background a colour that read
      // already is drawn as written.
      if (contrastRatio(stored, background.base) >= 4.5) {
        EXPECT_EQ(shown, stored);
      }
    }
  }
}

TEST(TranscriptView, UnderADarkPaletteItIsDarkAndLegibleWhileWhatIsKeptAndCopiedStaysAsWritten) {
  ApplicationPalette palette;
  ShownView shown;
  shown.view.setSelColor(ui::Green);
  shown.view.setSelText(QStringLiteral("  You have entered "));
  shown.view.setSelColor(ui::Black);
  shown.view.setSelText(QStringLiteral("Lobby\r\n"));
  appendChatLine(shown.view, QStringLiteral("alice"), QStringLiteral("hi"), ui::Blue);
  appendChatLine(shown.view, QStringLiteral("me"), QStringLiteral("ok"), ui::Red);
  ASSERT_TRUE(shown.settled());
  // Laid out first under the light palette, with the writers' colours.
  EXPECT_EQ(drawnParts(shown.view, 1).front().colour, QColor(0, 0, 255));

  const QColor base(0x23, 0x26, 0x29), text(0xef, 0xf0, 0xf1);
  palette.set(darkPalette(base, text));
  ASSERT_TRUE(test::waitUntil([&] { return shown.view.palette().color(QPalette::Base) == base; }));
  QCoreApplication::processEvents();
  for (qsizetype line = 0; line < 3; ++line) {
    for (const DrawnPart& part : drawnParts(shown.view, line)) {
      SCOPED_TRACE(part.text.toStdString() + " " + part.colour.name().toStdString());
      EXPECT_GE(contrastRatio(part.colour, base), 4.5);
    }
  }
  EXPECT_EQ(drawnParts(shown.view, 0).back().colour, text);  // the message text
  // What the screen shows: the background is the palette's, not a white box.
  const QImage drawn = shown.view.viewport()->grab().toImage();
  EXPECT_EQ(QColor(drawn.pixel(drawn.width() - 2, drawn.height() - 2)), base);

  // Kept and copied as written.
  EXPECT_EQ(styledRunsOf(shown.view.lines()), (std::vector<StyledRun>{
                                                  {QStringLiteral("  You have entered "), false, ui::Green},
                                                  {QStringLiteral("Lobby\r\n"), false, ui::Black},
                                                  {QStringLiteral("alice: "), true, ui::Blue},
                                                  {QStringLiteral("hi\r\n"), false, ui::Black},
                                                  {QStringLiteral("me: "), true, ui::Red},
                                                  {QStringLiteral("ok\r\n"), false, ui::Black},
                                              }));
  QTest::keySequence(&shown.view, QKeySequence(QKeySequence::SelectAll));
  const QMimeData* copied = copyWith(shown.view, QKeySequence::Copy);
  ASSERT_NE(copied, nullptr);
  const QString html = copied->html();
  for (const char* colour : {"color:#008000;", "color:#0000ff;", "color:#ff0000;", "color:#000000;"})
    EXPECT_TRUE(html.contains(QLatin1String(colour))) << colour << " in " << html.toStdString();

}

TEST(TranscriptView, AHundredThousandLinesAreAllKeptAndOnlyTheShownAreLaidOut) {
  ShownView shown;
  constexpr int kLines = 100000;
  qsizetype expectedLength = 0;
  for (int i = 0; i < kLines; ++i) {
    const QString message = QStringLiteral("line %1").arg(i);
    appendChatLine(shown.view, QStringLiteral("flooder"), message, ui::Blue);
    expectedLength += QStringLiteral("flooder: ").size() + message.size() + 2;
  }
  // However many lines came, the view then lays out one screen of them.
  ASSERT_TRUE(test::waitUntil([&] { return shown.bar().maximum() >= kLines - shown.bar().pageStep(); }));
  EXPECT_TRUE(shown.atBottom());
  EXPECT_EQ(shown.view.textLength(), expectedLength);
  EXPECT_LT(shown.view.laidOutLines(), 200);

  const std::vector<StyledRun> runs = styledRunsOf(shown.view.lines());
  ASSERT_EQ(runs.size(), 2u * kLines);
  EXPECT_EQ(runs.front(), (StyledRun{QStringLiteral("flooder: "), true, ui::Blue}));
  EXPECT_EQ(runs.back(), (StyledRun{QStringLiteral("line 99999\r\n"), false, ui::Black}));
  const QString text = shown.view.text();
  EXPECT_EQ(text.size(), expectedLength);
  EXPECT_TRUE(text.startsWith(QStringLiteral("flooder: line 0\r\nflooder: line 1\r\n")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("flooder: line 99998\r\nflooder: line 99999\r\n")));

  QTest::keyClick(&shown.view, Qt::Key_Home, Qt::ControlModifier);  // to the top: those lines are laid out, no others
  ASSERT_TRUE(shown.settled());
  EXPECT_LT(shown.view.laidOutLines(), 400);
}

// --- the line store against a plain string with the same breaks

TEST(TranscriptLines, RandomAppendsMatchAPlainModel) {
  std::mt19937 random(20240611);
  const QString alphabet = QStringLiteral("ab c\u00e9\u00ff\u20ac\u4e2d\t\r\n");
  for (int round = 0; round < 20; ++round) {
    TranscriptLines lines;
    QString model;  // the text with every break as CR LF
    for (int step = 0; step < 60; ++step) {
      QString piece;
      // Now and then a piece far longer than a chunk of the store.
      const int length = step % 23 == 0 ? 40000 : int(random() % 12);
      for (int i = 0; i < length; ++i) piece += alphabet[random() % alphabet.size()];
      const TranscriptLines::Look look{bool(random() % 2), ui::Colour(random() % 3)};
      QString normalised = piece;
      normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\x01"));
      normalised.replace(u'\r', u'\x01');
      normalised.replace(u'\n', u'\x01');
      normalised.replace(u'\x01', QStringLiteral("\r\n"));
      lines.append(piece, look);
      model += normalised;
    }
    ASSERT_EQ(lines.text(), model) << "round " << round;
    ASSERT_EQ(lines.textLength(), model.size());
    ASSERT_EQ(lines.lineCount(), model.count(QStringLiteral("\r\n")) + 1);
  }
}

// --- the wrapped-row sums against a plain list

TEST(WrappedRows, SumsAndLookupsMatchAPlainList) {
  std::mt19937 random(7);
  WrappedRows rows;
  std::vector<int> model;
  rows.reset(0);
  for (int step = 0; step < 3000; ++step) {
    if (model.empty() || random() % 3 == 0) {
      const qsizetype more = 1 + random() % 5;
      rows.growTo(rows.lineCount() + more);
      model.resize(model.size() + size_t(more), 1);
    } else {
      const size_t line = random() % model.size();
      const int count = 1 + int(random() % 6);
      rows.setRows(qsizetype(line), count);
      model[line] = count;
    }
  }
  qint64 before = 0;
  for (size_t line = 0; line < model.size(); ++line) {
    for (int r = 0; r < model[line]; ++r) {
      const auto [found, rowInLine] = rows.lineAt(before + r);
      ASSERT_EQ(found, qsizetype(line)) << "row " << before + r;
      ASSERT_EQ(rowInLine, r);
    }
    before += model[line];
  }
  EXPECT_EQ(rows.totalRows(), before);
  // Past the end: the last row of the last line.
  EXPECT_EQ(rows.lineAt(before + 5), (std::pair<qsizetype, int>{qsizetype(model.size()) - 1, model.back() - 1}));
}

}  // namespace
}  // namespace yarnek::qtui
