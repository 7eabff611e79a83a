// The transcript's caret as a screen reader meets it: the keys move it over
// the logic's offsets (across wrapped rows and blank lines), Shift selects,
// Ctrl+A and Ctrl+C work on what the keyboard selected, every move and
// selection is announced, and each character has a place on the screen.

#include "accessibility_bus.h"
#include "context_menu.h"
#include "ui/qt/windows/keyboard_context_menu.h"
#include "ui/qt/transcript/transcript_view.h"
#include "wait_until.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace yarnek::qtui {
namespace {

// What the view announced, as a screen reader's bridge would hear it.
struct Announced {
  QAccessible::Event type;
  int caret;
  int start = -1;
  int end = -1;
};

std::vector<Announced>& announced() {
  static std::vector<Announced> events;
  return events;
}

void record(QAccessibleEvent* event) {
  if (event->type() == QAccessible::TextCaretMoved) {
    announced().push_back({event->type(), static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition()});
  } else if (event->type() == QAccessible::TextSelectionChanged) {
    const auto* selection = static_cast<QAccessibleTextSelectionEvent*>(event);
    announced().push_back(
        {event->type(), selection->cursorPosition(), selection->selectionStart(), selection->selectionEnd()});
  }
}

const QString kLong = QStringLiteral(
    "Ann: a line long enough to wrap over several rows of a narrow transcript, word after word after word");

// A shown transcript with a line, a blank line, a line that wraps and a last
// line, its accessible text interface, and what it announces.
struct CaretView {
  CaretView() {
    previous = QAccessible::installUpdateHandler(&record);
    view.resize(220, 160);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setSelText(QStringLiteral("Ann: hello\r\n\r\n"));
    view.setSelText(kLong + QStringLiteral("\r\n"));
    view.setSelText(QStringLiteral("Cy: end"));
    text = QAccessible::queryAccessibleInterface(&view)->textInterface();
    EXPECT_TRUE(test::waitUntil([this] { return !view.refreshPending(); }));
    announced().clear();
  }
  ~CaretView() { QAccessible::installUpdateHandler(previous); }

  // The first offset of a row of the wrapped line, and where its end key goes.
  int rowStart(int row) { return kLongAt + view.lineLayout(2).lineAt(row).textStart(); }
  int rowEnd(int row) {
    const QTextLine line = view.lineLayout(2).lineAt(row);
    return kLongAt + line.textStart() + line.textLength() - 1;  // before the space it breaks at
  }
  int rows() { return view.lineLayout(2).lineCount(); }

  static constexpr int kLongAt = 14;  // "Ann: hello", CR LF, CR LF
  const int lastAt = kLongAt + int(kLong.size()) + 2;
  QAccessible::UpdateHandler previous = nullptr;
  TranscriptView view;
  QAccessibleTextInterface* text = nullptr;
};

struct Key {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

void press(TranscriptView& view, const std::vector<Key>& keys) {
  for (const Key& k : keys) QTest::keyClick(&view, k.key, k.modifiers);
}

// Each key's case; with `announcing`, what it announces too (events reach an
// update handler only while Qt's accessibility is on, under a screen reader).
void checkCaretKeys(bool announcing) {
  const struct {
    const char* name;
    std::function<int(CaretView&)> from;
    std::vector<Key> keys;
    std::function<int(CaretView&)> to;
  } cases[] = {
      {"Right", [](CaretView&) { return 0; }, {{Qt::Key_Right}}, [](CaretView&) { return 1; }},
      {"Right over a break", [](CaretView&) { return 10; }, {{Qt::Key_Right}}, [](CaretView&) { return 12; }},
      {"Right over a blank line", [](CaretView&) { return 10; }, {{Qt::Key_Right}, {Qt::Key_Right}},
       [](CaretView&) { return 14; }},
      {"Left back over both", [](CaretView&) { return 14; }, {{Qt::Key_Left}, {Qt::Key_Left}},
       [](CaretView&) { return 10; }},
      // As in a text box, the colon after a name is a word of its own.
      {"Ctrl+Right by a word", [](CaretView&) { return 0; }, {{Qt::Key_Right, Qt::ControlModifier}},
       [](CaretView&) { return 3; }},
      {"Ctrl+Left by a word", [](CaretView&) { return 8; }, {{Qt::Key_Left, Qt::ControlModifier}},
       [](CaretView&) { return 5; }},
      {"Left at the start", [](CaretView&) { return 0; }, {{Qt::Key_Left}}, [](CaretView&) { return 0; }},
      {"Down to a blank line", [](CaretView&) { return 3; }, {{Qt::Key_Down}}, [](CaretView&) { return 12; }},
      {"Down through it keeps the column", [](CaretView&) { return 3; }, {{Qt::Key_Down}, {Qt::Key_Down}},
       [](CaretView&) { return CaretView::kLongAt + 3; }},
      {"Down a wrapped row", [](CaretView&) { return CaretView::kLongAt; }, {{Qt::Key_Down}},
       [](CaretView& v) { return v.rowStart(1); }},
      {"Up from the last line to the wrapped line's last row", [](CaretView& v) { return v.lastAt; }, {{Qt::Key_Up}},
       [](CaretView& v) { return v.rowStart(v.rows() - 1); }},
      {"Up at the first row", [](CaretView&) { return 4; }, {{Qt::Key_Up}}, [](CaretView&) { return 4; }},
      {"End of a wrapped row", [](CaretView&) { return CaretView::kLongAt + 2; }, {{Qt::Key_End}},
       [](CaretView& v) { return v.rowEnd(0); }},
      {"Home of the second row", [](CaretView& v) { return v.rowStart(1) + 3; }, {{Qt::Key_Home}},
       [](CaretView& v) { return v.rowStart(1); }},
      {"End of the last line", [](CaretView& v) { return v.lastAt; }, {{Qt::Key_End}},
       [](CaretView& v) { return v.text->characterCount(); }},
      {"Ctrl+End", [](CaretView&) { return 0; }, {{Qt::Key_End, Qt::ControlModifier}},
       [](CaretView& v) { return v.text->characterCount(); }},
      {"Ctrl+Home", [](CaretView& v) { return v.lastAt + 2; }, {{Qt::Key_Home, Qt::ControlModifier}},
       [](CaretView&) { return 0; }},
      {"PageDown to the last line", [](CaretView&) { return 0; }, {{Qt::Key_PageDown}, {Qt::Key_PageDown}},
       [](CaretView& v) { return v.lastAt; }},
      {"PageUp to the first line", [](CaretView& v) { return v.lastAt; }, {{Qt::Key_PageUp}, {Qt::Key_PageUp}},
       [](CaretView&) { return 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CaretView v;
    ASSERT_GT(v.rows(), 2) << "the long line must wrap for this test";
    const QString text = v.view.text();
    const int from = c.from(v);
    v.text->setCursorPosition(from);
    ASSERT_EQ(v.text->cursorPosition(), from);
    announced().clear();
    press(v.view, c.keys);
    const int to = c.to(v);
    EXPECT_EQ(v.text->cursorPosition(), to);
    EXPECT_EQ(v.text->selectionCount(), 0);
    if (announcing && to != from) {
      ASSERT_FALSE(announced().empty());
      EXPECT_EQ(announced().back().type, QAccessible::TextCaretMoved);
      EXPECT_EQ(announced().back().caret, to);
    } else if (announcing) {
      EXPECT_TRUE(announced().empty()) << "a caret that stays is not announced";
    }
    EXPECT_EQ(v.view.text(), text);
    EXPECT_EQ(v.view.textLength(), text.size());
  }
}

TEST(TranscriptCaret, KeysMoveItOverTheLogicsOffsetsAcrossWrappedRowsAndBlankLines) { checkCaretKeys(false); }

TEST(TranscriptAnnouncements, EachCaretKeyAnnouncesWhereTheCaretWent) {
  AccessibilityBus bus;
  ASSERT_TRUE(bus.listening()) << "Qt's accessibility did not come on";
  checkCaretKeys(true);
}

void checkSelecting(bool announcing) {
  const struct {
    const char* name;
    int from;
    std::vector<Key> keys;
    std::pair<int, int> selected;
    int caret;
  } cases[] = {
      {"Shift+Right", 0, {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}}, {0, 2}, 2},
      {"Shift+Left", 5, {{Qt::Key_Left, Qt::ShiftModifier}}, {4, 5}, 4},
      {"Shift+Down over the blank line", 3,
       {{Qt::Key_Down, Qt::ShiftModifier}, {Qt::Key_Down, Qt::ShiftModifier}}, {3, CaretView::kLongAt + 3},
       CaretView::kLongAt + 3},
      {"Shift+End", 0, {{Qt::Key_End, Qt::ShiftModifier}}, {0, 10}, 10},
      {"Ctrl+A", 5, {{Qt::Key_A, Qt::ControlModifier}}, {0, -1}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CaretView v;
    const QString text = v.view.text();
    const int length = int(text.size());
    const auto [start, end] = std::pair(c.selected.first, c.selected.second < 0 ? length : c.selected.second);
    const int caret = c.caret < 0 ? length : c.caret;
    v.text->setCursorPosition(c.from);
    announced().clear();
    press(v.view, c.keys);
    ASSERT_EQ(v.text->selectionCount(), 1);
    int s = -1, e = -1;
    v.text->selection(0, &s, &e);
    EXPECT_EQ(std::pair(s, e), std::pair(start, end));
    EXPECT_EQ(v.text->cursorPosition(), caret);
    const auto selection = std::find_if(announced().rbegin(), announced().rend(),
                                        [](const Announced& a) { return a.type == QAccessible::TextSelectionChanged; });
    if (announcing) {
      ASSERT_NE(selection, announced().rend()) << "the selection was not announced";
      EXPECT_EQ(std::pair(selection->start, selection->end), std::pair(start, end));
    }

    // Ctrl+C copies what the keyboard selected.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&v.view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString(text).mid(start, end - start).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

    // A move without Shift ends the selection, and says so.
    announced().clear();
    QTest::keyClick(&v.view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(v.text->selectionCount(), 0);
    if (announcing) {
      ASSERT_FALSE(announced().empty());
      EXPECT_EQ(announced().front().type, QAccessible::TextSelectionChanged);
      EXPECT_EQ(announced().front().start, announced().front().end);
    }
    EXPECT_EQ(v.view.text(), text);
    EXPECT_EQ(v.view.textLength(), length);
  }
}

TEST(TranscriptCaret, ShiftAndCtrlASelectAndCtrlCCopiesTheKeyboardsSelection) { checkSelecting(false); }

TEST(TranscriptAnnouncements, EachSelectionByTheKeyboardIsAnnounced) {
  AccessibilityBus bus;
  ASSERT_TRUE(bus.listening()) << "Qt's accessibility did not come on";
  checkSelecting(true);
}

TEST(TranscriptCaret, AScreenReaderSetsTheSelectionAndTheCaretThroughTheTextInterface) {
  CaretView v;
  v.text->setSelection(0, 2, 8);
  int s = -1, e = -1;
  v.text->selection(0, &s, &e);
  EXPECT_EQ(std::pair(s, e), std::pair(2, 8));
  EXPECT_EQ(v.text->cursorPosition(), 8);
  v.text->removeSelection(0);
  EXPECT_EQ(v.text->selectionCount(), 0);
  EXPECT_EQ(v.text->cursorPosition(), 8);
  v.text->setCursorPosition(11);  // between a break's CR and LF: its line's end
  EXPECT_EQ(v.text->cursorPosition(), 10);
  v.text->setCursorPosition(100000);
  EXPECT_EQ(v.text->cursorPosition(), v.text->characterCount());
}

TEST(TranscriptCaret, AnEmptyTranscriptKeepsItsCaretAtZeroWhateverTheKey) {
  TranscriptView view;
  view.resize(220, 160);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&view)->textInterface();
  press(view, {{Qt::Key_Left}, {Qt::Key_Right}, {Qt::Key_Up}, {Qt::Key_Down}, {Qt::Key_Home}, {Qt::Key_End},
               {Qt::Key_PageUp}, {Qt::Key_PageDown}, {Qt::Key_End, Qt::ShiftModifier}, {Qt::Key_A, Qt::ControlModifier}});
  EXPECT_EQ(text->cursorPosition(), 0);
  EXPECT_EQ(text->selectionCount(), 0);
  EXPECT_TRUE(text->characterRect(0).isEmpty());
  EXPECT_EQ(text->offsetAtPoint(view.viewport()->mapToGlobal(QPoint(10, 10))), -1);
  EXPECT_EQ(view.text(), QString());
}

TEST(TranscriptCaret, EachCharacterHasItsPlaceOnTheScreenAndThePlaceGivesItBack) {
  CaretView v;
  v.text->setCursorPosition(0);  // the view at the top, every line in it
  ASSERT_TRUE(test::waitUntil([&] { return !v.view.refreshPending(); }));
  const int offsets[] = {0, 4, CaretView::kLongAt, v.rowStart(1), v.rowStart(1) + 2, v.lastAt, v.lastAt + 3};
  for (const int offset : offsets) {
    SCOPED_TRACE(offset);
    const QRect rect = v.text->characterRect(offset);
    ASSERT_FALSE(rect.isEmpty());
    EXPECT_EQ(v.text->offsetAtPoint(rect.center()), offset);
  }
  EXPECT_FALSE(v.text->characterRect(10).isEmpty()) << "a line break has its place too";
  EXPECT_LT(v.text->characterRect(0).left(), v.text->characterRect(4).left());
  EXPECT_LT(v.text->characterRect(CaretView::kLongAt).top(), v.text->characterRect(v.rowStart(1)).top());
  EXPECT_TRUE(v.text->characterRect(v.text->characterCount()).isEmpty());
  EXPECT_EQ(v.text->offsetAtPoint(v.view.mapToGlobal(QPoint(-50, -50))), -1);
}

// From the keyboard, the context menu opens where the caret is, with the
// first entry there is to pick active: Copy once something is selected,
// Select All before.
TEST(TranscriptCaret, ShiftF10AndTheMenuKeyOpenTheMenuAtTheCaret) {
  installKeyboardContextMenus();
  const struct {
    const char* what;
    test::MenuKey key;
    int anchor;
    std::function<int(CaretView&)> caret;
    QString active;
  } cases[] = {
      {"Shift+F10, nothing selected", test::MenuKey::ShiftF10, -1, [](CaretView&) { return 4; }, QStringLiteral("mnuSelectAll")},
      {"Menu in a wrapped line's second row", test::MenuKey::Menu, -1, [](CaretView& v) { return v.rowStart(1) + 3; },
       QStringLiteral("mnuSelectAll")},
      {"Shift+F10 with a selection", test::MenuKey::ShiftF10, 0, [](CaretView& v) { return v.lastAt + 2; },
       QStringLiteral("mnuCopy")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CaretView v;
    v.view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v.view));
    v.view.setFocus();
    const int caret = c.caret(v);
    v.view.selectOffsets(c.anchor < 0 ? caret : c.anchor, caret);
    ASSERT_TRUE(test::waitUntil([&] { return !v.view.refreshPending(); }));
    const QRect character = v.text->characterRect(caret);
    ASSERT_FALSE(character.isEmpty());
    QPoint shownAt;
    EXPECT_EQ(test::activeEntryOfKeyboardMenu(v.view, c.key, false, &shownAt), c.active);
    EXPECT_LE((shownAt - QPoint(character.left(), character.center().y())).manhattanLength(), 3)
        << "the menu at " << shownAt.x() << "," << shownAt.y() << ", the caret at " << character.left() << ","
        << character.center().y();
  }
}

// Drawn as a thin line while the view has the focus, and not at all without
// it, so the transcript looks as it always did to a reader who is elsewhere.
TEST(TranscriptCaret, IsDrawnOnlyWhileTheViewHasTheFocus) {
  CaretView v;
  QLineEdit elsewhere;
  elsewhere.show();
  v.text->setCursorPosition(10);  // after "hello", where nothing else is drawn
  const QRect place = v.text->characterRect(10);
  const QPoint caret = v.view.viewport()->mapFromGlobal(QPoint(place.left(), place.center().y()));
  const auto drawnAt = [&v](QPoint at) {
    const QImage image = v.view.viewport()->grab().toImage();
    return image.pixelColor(at * image.devicePixelRatio()).lightness() < 128;
  };
  const struct {
    const char* name;
    QWidget* focused;
    bool drawn;
  } cases[] = {{"focused", &v.view, true}, {"elsewhere", &elsewhere, false}, {"focused again", &v.view, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.focused->activateWindow();
    c.focused->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return c.focused->hasFocus(); }));
    EXPECT_EQ(drawnAt(caret), c.drawn);
    EXPECT_FALSE(drawnAt(caret + QPoint(6, 0))) << "a thin line, not a block";
  }
}

TEST(TranscriptAnnouncements, ACaretAtTheEndStaysThereAsLinesArriveUnannounced) {
  AccessibilityBus bus;
  ASSERT_TRUE(bus.listening()) << "Qt's accessibility did not come on";
  CaretView v;
  QTest::keyClick(&v.view, Qt::Key_End, Qt::ControlModifier);
  announced().clear();
  v.view.setSelText(QStringLiteral("\r\nDee: more"));
  EXPECT_EQ(v.text->cursorPosition(), v.text->characterCount());
  EXPECT_TRUE(announced().empty());

  v.text->setCursorPosition(3);  // elsewhere it stays where it is
  v.view.setSelText(QStringLiteral("\r\nEve: and more"));
  EXPECT_EQ(v.text->cursorPosition(), 3);
}

TEST(TranscriptCaret, EarlierLinesAboveLeaveItsOffsetsThoseOfTheLogicsText) {
  CaretView v;
  v.text->setCursorPosition(5);
  const QDateTime written(QDate(2026, 12, 30), QTime(10, 0));
  v.view.prependEarlier({{written, QStringLiteral("old line"), {TranscriptLines::Run(0, {false, ui::Black})}}}, true);
  EXPECT_EQ(v.text->cursorPosition(), 5);
  QTest::keyClick(&v.view, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(v.text->cursorPosition(), 0);
  QTest::keyClick(&v.view, Qt::Key_Right);
  EXPECT_EQ(v.text->cursorPosition(), 1);

  // Up at the top still reaches "Show earlier messages", but only from the
  // caret's first row: below it, Up moves the caret.
  v.view.verticalScrollBar()->setValue(0);
  v.text->setCursorPosition(12);
  auto* showEarlier = v.view.findChild<QWidget*>(QStringLiteral("cmdShowEarlier"));
  ASSERT_TRUE(test::waitUntil([&] { return showEarlier && showEarlier->isVisible(); }));
  v.view.activateWindow();
  v.view.setFocus();
  QTest::keyClick(&v.view, Qt::Key_Up);
  EXPECT_EQ(v.text->cursorPosition(), 0);
  EXPECT_FALSE(showEarlier->hasFocus());
  QTest::keyClick(&v.view, Qt::Key_Up);
  EXPECT_EQ(v.text->cursorPosition(), 0);
  EXPECT_TRUE(showEarlier->hasFocus());
}

TEST(TranscriptAnnouncements, AClickPutsTheCaretWhereItLandsAndADragSelects) {
  AccessibilityBus bus;
  ASSERT_TRUE(bus.listening()) << "Qt's accessibility did not come on";
  CaretView v;
  v.text->setCursorPosition(0);
  const auto at = [&v](int offset) {
    return v.view.viewport()->mapFromGlobal(v.text->characterRect(offset).topLeft() + QPoint(1, 2));
  };
  announced().clear();
  QTest::mouseClick(v.view.viewport(), Qt::LeftButton, {}, at(6));
  EXPECT_EQ(v.text->cursorPosition(), 6);
  ASSERT_FALSE(announced().empty());
  EXPECT_EQ(announced().back().type, QAccessible::TextCaretMoved);
  EXPECT_EQ(announced().back().caret, 6);

  announced().clear();
  QTest::mouseClick(v.view.viewport(), Qt::LeftButton, Qt::ShiftModifier, at(CaretView::kLongAt + 2));
  int s = -1, e = -1;
  v.text->selection(0, &s, &e);
  EXPECT_EQ(std::pair(s, e), std::pair(6, CaretView::kLongAt + 2));
  ASSERT_FALSE(announced().empty());
  EXPECT_EQ(announced().front().type, QAccessible::TextSelectionChanged);
  EXPECT_EQ(std::pair(announced().front().start, announced().front().end), std::pair(6, CaretView::kLongAt + 2));
}

}  // namespace
}  // namespace yarnek::qtui
