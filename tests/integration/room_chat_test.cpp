// The room list and the room chat window on the real widgets: joining,
// lines from others and from the user with their looks, the user list, a
// click on an address in a line, sending from the compose box and calling
// sent messages back into it, leaving by every way there is, finding in the
// transcript and "New messages below".
// Addresses 127.0.0.70 to 127.0.0.79 and 127.0.0.170 to 127.0.0.171.

#include "active_window.h"
#include "live_client.h"
#include "qt_printers.h"
#include "transcript_clicks.h"
#include "window_manager_release.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

namespace yarnek::test {
namespace {

using qtui::StyledRun;

// A line with no runs at all, which is what an empty transcript line has to equal when styled
// lines are compared.
const StyledLine kEmptyLine;

// Two runs, split by colour: "dave" gives "dave " in red, then "has joined the room" in black. The
// space belongs to the nickname's run, and a comparison of styled lines fails if it moves to the
// other one.
StyledLine presenceLine(const QString& nickname, const QString& notice) {
  return {StyledRun{nickname + QStringLiteral(" "), false, ui::Red}, StyledRun{notice, false, ui::Black}};
}

// Four lines, with the greeting at index 2 and one empty line after it. The tests below that wait
// for 4 + n transcript lines count on this 4. The quotes, the full stop and the space after the
// room name belong to the room's run.
std::vector<StyledLine> bannerLines(const QString& room) {
  return {kEmptyLine,
          kEmptyLine,
          {StyledRun{QStringLiteral("  You have entered "), false, ui::Green},
           StyledRun{QStringLiteral("\"") + room + QStringLiteral("\". "), true, ui::Green},
           StyledRun{QStringLiteral("Chat with new people, Enjoy!"), false, ui::Black}},
          kEmptyLine};
}

// The bytes the server must receive when the nickname sends text to the room. All three arguments
// are strings, so a swapped pair still compiles and shows only as a packet that never matches.
QByteArray roomMessage(const QString& nickname, const QString& text, const QString& room) {
  return wire({"K9", "99", "23", "02", nickname, "05", text, room});
}

// The packet expected when the user leaves a room. Changing rooms sends it too, with a second
// packet after it.
QByteArray leaveRoom(const QString& nickname, const QString& room) {
  return wire({"*JN/E", "888", "174", "49", "19", nickname, "392", room});
}

// User "abc", in the Lobby, types and sends each message in turn from the
// room window; the server has each before the next, and nothing is left over.
::testing::AssertionResult sendEachToLobby(LiveClient& app, const QStringList& messages) {
  QWidget* chat = app.chatWindow();
  for (const QString& message : messages) {
    app.type(chat, QStringLiteral("txtSend"), message);
    app.pressKey(chat, QStringLiteral("txtSend"), Qt::Key_Return);
    // The wait comes before the clearing: bytes still on their way when the record is emptied
    // would turn up in the next message's round and spoil its match.
    if (!app.waitForReceived(roomMessage(QStringLiteral("abc"), message, QStringLiteral("Lobby"))))
      return ::testing::AssertionFailure() << "not received: " << message.toStdString();
    app.server().clearReceived();
  }
  return ::testing::AssertionSuccess();
}

// The widget itself, for the tests that need its caret or its layout and not just its text.
QPlainTextEdit* composeBox(QWidget* window) { return childNamed<QPlainTextEdit>(window, QStringLiteral("txtSend")); }

// The visual lines of the compose box, wrapped ones counted one by one, and
// the one the caret is on (from 0).
struct CaretLine {
  int line;
  int lines;
};
CaretLine caretLine(QPlainTextEdit* box) {
  const QTextCursor caret = box->textCursor();
  CaretLine at{0, 0};
  for (QTextBlock block = box->document()->firstBlock(); block.isValid(); block = block.next()) {
    box->document()->documentLayout()->blockBoundingRect(block);  // lays the block out if it is not yet
    // At this point the total holds only the blocks above, so it is the offset of this block's
    // first line. Adding the block's own count before this step would put the caret too low.
    if (block == caret.block())
      at.line = at.lines + block.layout()->lineForTextPosition(caret.positionInBlock()).lineNumber();
    at.lines += block.layout()->lineCount();
  }
  return at;
}

TEST(RoomChat, RoomListShowsTheEntriesAndADoubleClickJoins) {
  LiveClient app(QStringLiteral("127.0.0.70"));
  app.start();
  ASSERT_TRUE(app.logIn(QStringLiteral("abc")));

  // The last name contains the same " -- " that the chat window's title puts before the room, so
  // it shows that the name is cut only at its count.
  const QStringList entries = {QStringLiteral("Lobby (3)"), QStringLiteral("Music (0)"),
                               QStringLiteral("Talk -- Shop (2)")};
  ASSERT_TRUE(app.server().sendRoomList(entries));
  ASSERT_TRUE(waitUntil([&] { return app.roomsWindow() != nullptr; }));
  // Joining destroys the room list window. A QPointer turns null when that happens, which the wait
  // further down relies on; a plain pointer would dangle.
  QPointer<QWidget> rooms = app.roomsWindow();
  EXPECT_EQ(app.listEntries(rooms, QStringLiteral("lstRooms")), entries);

  app.doubleClickEntry(rooms, QStringLiteral("lstRooms"), QStringLiteral("Talk -- Shop (2)"));

  // The name sent is the entry without its count: "Talk -- Shop (2)" joins "Talk -- Shop".
  EXPECT_TRUE(app.waitForReceived(wire({"G3", "85", "17", "71", "abc", "55", "Talk -- Shop"})))
      << app.server().received().toHex(' ').toStdString();
  QWidget* chat = app.chatWindow();
  EXPECT_TRUE(chat->isVisible());
  EXPECT_EQ(chat->windowTitle(), QStringLiteral("Chat Room -- Talk -- Shop"));
  EXPECT_EQ(app.transcriptStyledLines(chat), bannerLines(QStringLiteral("Talk -- Shop")));
  EXPECT_EQ(app.transcriptLines(chat)[2],
            QStringLiteral("  You have entered \"Talk -- Shop\". Chat with new people, Enjoy!"));
  EXPECT_FALSE(app.loginWindow()->isVisible());
  EXPECT_TRUE(waitUntil([&] { return rooms.isNull(); })) << "the room list is still there";

  // A room list that comes while the user chats shows up again; the room stays as it was.
  ASSERT_TRUE(app.server().sendRoomList({QStringLiteral("Lobby (4)")}));
  ASSERT_TRUE(waitUntil([&] { return app.roomsWindow() != nullptr; }));
  EXPECT_EQ(app.listEntries(app.roomsWindow(), QStringLiteral("lstRooms")), QStringList{QStringLiteral("Lobby (4)")});
  EXPECT_TRUE(chat->isVisible());
  EXPECT_EQ(chat->windowTitle(), QStringLiteral("Chat Room -- Talk -- Shop"));
}

TEST(RoomChat, ShowsOthersLinesAndPresenceAsPlainTextAndKeepsTheUserList) {
  LiveClient app(QStringLiteral("127.0.0.71"));
  app.start();
  ASSERT_TRUE(app.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
  QWidget* chat = app.chatWindow();
  TestServer& server = app.server();
  const QString lobby = QStringLiteral("Lobby");

  // In this order, each a write of its own; the ones without a line are
  // not for this user or not for this room.
  ASSERT_TRUE(server.sendUserList({QStringLiteral("abc"), QStringLiteral("Bob"), QStringLiteral("carol")}));
  // The user logged in as "abc", so this echo differs only in case and still counts as their own:
  // it adds no line.
  ASSERT_TRUE(server.sendRoomMessage(QStringLiteral("ABC"), QStringLiteral("my own echo"), lobby));
  // Room names, unlike nicknames, are compared with case: "lobby" is not "Lobby", and the message
  // is dropped.
  ASSERT_TRUE(server.sendRoomMessage(QStringLiteral("Bob"), QStringLiteral("other room"), QStringLiteral("lobby")));
  ASSERT_TRUE(server.sendRoomMessage(QStringLiteral("Bob"), QStringLiteral("hello"), lobby));
  ASSERT_TRUE(server.sendRoomMessage(QStringLiteral("<b>x</b>"), QStringLiteral("<i>hi</i> &amp; <br>"), lobby));
  ASSERT_TRUE(server.sendUserJoined(QStringLiteral("ABC"), lobby));
  ASSERT_TRUE(server.sendUserJoined(QStringLiteral("dave"), lobby));
  // Leaving as "BOB" takes "Bob" off the user list, while the line in the transcript keeps the
  // spelling that arrived.
  ASSERT_TRUE(server.sendLeaveRoom(QStringLiteral("BOB"), lobby));
  ASSERT_TRUE(server.sendLeaveRoom(QStringLiteral("zed"), QStringLiteral("Elsewhere")));
  // An empty text still makes a line, with the nickname's run alone. As the last packet it also
  // marks the end: once its line is there, the packets before it that should add nothing have had
  // their turn.
  ASSERT_TRUE(server.sendRoomMessage(QStringLiteral("carol"), QString(), lobby));

  std::vector<StyledLine> expected = bannerLines(lobby);
  expected.push_back(chatLine(QStringLiteral("Bob"), QStringLiteral("hello"), ui::Blue));
  expected.push_back(chatLine(QStringLiteral("<b>x</b>"), QStringLiteral("<i>hi</i> &amp; <br>"), ui::Blue));
  expected.push_back(presenceLine(QStringLiteral("dave"), QStringLiteral("has joined the room")));
  expected.push_back(presenceLine(QStringLiteral("BOB"), QStringLiteral("has left the room")));
  expected.push_back({StyledRun{QStringLiteral("carol: "), true, ui::Blue}});
  // At least as many, not exactly as many: a surplus line then ends the wait too, and the
  // comparison after it shows which line it is.
  EXPECT_TRUE(waitUntil([&] { return app.transcriptStyledLines(chat).size() >= expected.size(); }));
  EXPECT_EQ(app.transcriptStyledLines(chat), expected);
  EXPECT_EQ(app.listEntries(chat, QStringLiteral("lstUsers")),
            (QStringList{QStringLiteral("abc"), QStringLiteral("carol"), QStringLiteral("dave")}));
}

TEST(RoomChat, AClickOnAnAddressInAnotherUsersLineOpensItInTheBrowser) {
  LiveClient app(QStringLiteral("127.0.0.76"));
  app.start();
  ASSERT_TRUE(app.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
  QWidget* chat = app.chatWindow();
  OpenedUrls opened;

  const QString message = QStringLiteral("look: www.example.com/a_(b).");
  ASSERT_TRUE(app.server().sendRoomMessage(QStringLiteral("Bob"), message, QStringLiteral("Lobby")));
  const size_t lines = bannerLines(QStringLiteral("Lobby")).size() + 1;
  ASSERT_TRUE(waitUntil([&] { return app.transcriptLines(chat).size() == qsizetype(lines); }));
  EXPECT_EQ(app.transcriptStyledLines(chat).back(), chatLine(QStringLiteral("Bob"), message, ui::Blue));

  auto* transcript = childNamed<qtui::TranscriptView>(chat, QStringLiteral("txtChat"));
  ASSERT_NE(transcript, nullptr);
  ASSERT_TRUE(waitUntilSettled(*transcript));  // the new line is laid out and scrolled to
  const qsizetype line = transcript->lines().lineCount() - 2;  // the last is the open, empty one
  const qsizetype column = QStringLiteral("Bob: ").size() + message.indexOf(u"example");
  QTest::mouseClick(transcript->viewport(), Qt::LeftButton, {}, characterCentre(*transcript, {line, column}));
  EXPECT_EQ(opened.urls(), QList<QUrl>{QUrl(QStringLiteral("http://www.example.com/a_(b)"))});
  EXPECT_EQ(app.transcriptStyledLines(chat).back(), chatLine(QStringLiteral("Bob"), message, ui::Blue));
}

TEST(RoomChat, EnterWithOrWithoutModifiersAndTheSendButtonSendTheComposedMessage) {
  LiveClient app(QStringLiteral("127.0.0.72"));
  app.start();
  ASSERT_TRUE(app.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
  QWidget* chat = app.chatWindow();
  const QString txtSend = QStringLiteral("txtSend");

  const struct {
    const char* way;
    std::function<void()> send;
  } ways[] = {
      {"Enter", [&] { app.pressKey(chat, txtSend, Qt::Key_Return); }},
      {"Shift+Enter", [&] { app.pressKey(chat, txtSend, Qt::Key_Return, Qt::ShiftModifier); }},
      {"Ctrl+Enter", [&] { app.pressKey(chat, txtSend, Qt::Key_Return, Qt::ControlModifier); }},
      {"keypad Enter", [&] { app.pressKey(chat, txtSend, Qt::Key_Enter, Qt::KeypadModifier); }},
      {"Send button", [&] { app.click(chat, QStringLiteral("cmdSend")); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    const QString message = QStringLiteral("sent by ") + QString::fromLatin1(way.way);
    EXPECT_FALSE(app.sendEnabled(chat));
    app.type(chat, txtSend, message);
    EXPECT_TRUE(app.sendEnabled(chat));

    way.send();

    EXPECT_TRUE(app.waitForReceived(roomMessage(QStringLiteral("abc"), message, QStringLiteral("Lobby"))))
        << app.server().received().toHex(' ').toStdString();
    EXPECT_EQ(app.transcriptStyledLines(chat).back(), chatLine(QStringLiteral("abc"), message, ui::Red));
    EXPECT_EQ(app.composeText(chat), QString());  // no line break left behind
    EXPECT_FALSE(app.sendEnabled(chat));
    app.server().clearReceived();
  }

  // Enter on an empty compose box sends and writes nothing.
  const qsizetype lines = app.transcriptLines(chat).size();
  app.pressKey(chat, txtSend, Qt::Key_Return);
  app.pressKey(chat, txtSend, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(app.transcriptLines(chat).size(), lines);
  EXPECT_EQ(app.composeText(chat), QString());
  // A message sent after them arrives alone: they sent nothing before it.
  EXPECT_TRUE(sendEachToLobby(app, {QStringLiteral("marker")}));
}

// Up and Down step through what the window sent, newest first, and give back
// the draft; the text called back is the user's to send again.
TEST(RoomChat, UpAndDownCallBackTheSentMessagesAndSendNothing) {
  LiveClient app(QStringLiteral("127.0.0.74"));
  app.start();
  ASSERT_TRUE(app.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
  QWidget* chat = app.chatWindow();
  const QString txtSend = QStringLiteral("txtSend");
  ASSERT_TRUE(sendEachToLobby(app, {QStringLiteral("first"), QStringLiteral("second")}));
  app.type(chat, txtSend, QStringLiteral("draft"));
  const qsizetype lines = app.transcriptLines(chat).size();

  const struct {
    Qt::Key key;
    QString shown;
  } steps[] = {
      {Qt::Key_Up, QStringLiteral("second")}, {Qt::Key_Up, QStringLiteral("first")},
      {Qt::Key_Up, QStringLiteral("first")},  {Qt::Key_Down, QStringLiteral("second")},
      {Qt::Key_Down, QStringLiteral("draft")}, {Qt::Key_Down, QStringLiteral("draft")},
      {Qt::Key_Up, QStringLiteral("second")},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    app.pressKey(chat, txtSend, steps[i].key);
    EXPECT_EQ(app.composeText(chat), steps[i].shown);
    EXPECT_TRUE(composeBox(chat)->textCursor().atEnd());
    EXPECT_TRUE(app.sendEnabled(chat));
  }
  EXPECT_EQ(app.server().received(), QByteArray());
  EXPECT_EQ(app.transcriptLines(chat).size(), lines);

  // What Enter sends then arrives alone: the steps sent nothing before it.
  app.pressKey(chat, txtSend, Qt::Key_Return);
  EXPECT_TRUE(
      app.waitForReceived(roomMessage(QStringLiteral("abc"), QStringLiteral("second"), QStringLiteral("Lobby"))))
      << app.server().received().toHex(' ').toStdString();
  EXPECT_EQ(app.composeText(chat), QString());
}

// A message longer than the box wraps: Up and Down move the caret between its
// lines as in any text box, and call back only from the first or last line.
TEST(RoomChat, InAWrappedMessageUpAndDownMoveTheCaretBeforeTheyCallBack) {
  LiveClient app(QStringLiteral("127.0.0.75"));
  app.start();
  ASSERT_TRUE(app.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
  QWidget* chat = app.chatWindow();
  const QString txtSend = QStringLiteral("txtSend");
  // Six times 31 characters less the last space make 185, without a line break, so the box shows
  // several lines by wrapping alone.
  const QString longMessage = QStringLiteral("many words in one long message ").repeated(6).trimmed();
  ASSERT_TRUE(sendEachToLobby(app, {QStringLiteral("short"), longMessage}));
  app.type(chat, txtSend, QStringLiteral("d"));
  QPlainTextEdit* box = composeBox(chat);

  app.pressKey(chat, txtSend, Qt::Key_Up);
  ASSERT_EQ(app.composeText(chat), longMessage);
  // Measured, since the number of lines depends on the font and the width of the box. Three are
  // needed so that there is a line between the first and the last, where neither key may call
  // back.
  const int lines = caretLine(box).lines;
  ASSERT_GE(lines, 3) << "the message must wrap for this test";
  // A message called back has its caret at the end, hence on the last line. The next Up therefore
  // moves within the text first.
  EXPECT_EQ(caretLine(box).line, lines - 1);

  // With 3 lines the caret goes from 2 to 1 and then to 0, and the text stays the same at each
  // press.
  for (int line = lines - 2; line >= 0; --line) {
    app.pressKey(chat, txtSend, Qt::Key_Up);
    EXPECT_EQ(app.composeText(chat), longMessage);
    EXPECT_EQ(caretLine(box).line, line);
  }
  app.pressKey(chat, txtSend, Qt::Key_Down);
  EXPECT_EQ(app.composeText(chat), longMessage);
  EXPECT_EQ(caretLine(box).line, 1);
  app.pressKey(chat, txtSend, Qt::Key_Up);
  EXPECT_EQ(caretLine(box).line, 0);

  // Now the caret is on the first line, so the same key steps back to the older message.
  app.pressKey(chat, txtSend, Qt::Key_Up);
  EXPECT_EQ(app.composeText(chat), QStringLiteral("short"));
  // "short" is a single line, first and last at once, so one Down is enough to leave it. The long
  // message comes back with the caret on its last line, and the next Down goes straight on to the
  // draft.
  app.pressKey(chat, txtSend, Qt::Key_Down);
  EXPECT_EQ(app.composeText(chat), longMessage);
  EXPECT_EQ(caretLine(box).line, lines - 1);
  app.pressKey(chat, txtSend, Qt::Key_Down);
  EXPECT_EQ(app.composeText(chat), QStringLiteral("d"));
}

// The window's controls in Tab order, from the transcript on. Under a window
// manager the keyboard focus moves only in the active window, which a window
// just shown becomes when the manager has mapped and focused it.
QStringList tabOrder(QWidget* window) {
  window->activateWindow();
  if (!waitForActiveWindow(window)) return {QStringLiteral("the window did not become active")};
  childNamed(window, QStringLiteral("txtChat"))->setFocus();
  QStringList order;
  for (int i = 0; i < 4; ++i) {
    QWidget* focused = QApplication::focusWidget();
    if (!focused) return order << QStringLiteral("no control has the focus");
    order << focused->objectName();
    QTest::keyClick(focused, Qt::Key_Tab);
  }
  return order;
}

TEST(RoomChat, CtrlFFindsInTheTranscriptSendsNothingAndEscGivesTheFocusBackToTheComposeBox) {
  LiveClient app(QStringLiteral("127.0.0.170"));
  app.start();
  ASSERT_TRUE(app.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
  QWidget* chat = app.chatWindow();
  const QString lobby = QStringLiteral("Lobby");
  for (const QString& text : {QStringLiteral("hello there"), QStringLiteral("nothing"), QStringLiteral("say <b>Hello</b>")})
    ASSERT_TRUE(app.server().sendRoomMessage(QStringLiteral("Bob"), text, lobby));
  ASSERT_TRUE(waitUntil([&] { return app.transcriptLines(chat).size() == 4 + 3; }));
  const QStringList order = tabOrder(chat);
  const QSize size = chat->size();
  const QRect transcript = childNamed(chat, QStringLiteral("txtChat"))->geometry();
  const auto count = [&] { return childNamed<QLabel>(chat, QStringLiteral("lblFindCount"))->text(); };

  app.pressShortcut(chat, Qt::Key_F, Qt::ControlModifier);
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("txtFind"));
  app.type(chat, QStringLiteral("txtFind"), QStringLiteral("hello"));
  EXPECT_TRUE(waitUntil([&] { return count() == QStringLiteral("1 of 2"); })) << count().toStdString();
  app.pressKey(chat, QStringLiteral("txtFind"), Qt::Key_Return);
  EXPECT_TRUE(waitUntil([&] { return count() == QStringLiteral("2 of 2"); })) << count().toStdString();
  app.pressKey(chat, QStringLiteral("txtFind"), Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_TRUE(waitUntil([&] { return count() == QStringLiteral("1 of 2"); })) << count().toStdString();
  EXPECT_EQ(chat->size(), size);
  EXPECT_EQ(childNamed(chat, QStringLiteral("txtChat"))->geometry(), transcript);

  app.pressKey(chat, QStringLiteral("txtFind"), Qt::Key_Escape);
  EXPECT_FALSE(childNamed(chat, QStringLiteral("fraFind"))->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), childNamed(chat, QStringLiteral("txtSend")));
  EXPECT_EQ(app.composeText(chat), QString());
  EXPECT_EQ(tabOrder(chat), order);
  // A message sent after it arrives alone: Enter in the find box sent nothing.
  EXPECT_TRUE(sendEachToLobby(app, {QStringLiteral("marker")}));
}

TEST(RoomChat, NewMessagesBelowShowsWhileTheUserReadsBackAndAClickFollowsAgain) {
  LiveClient app(QStringLiteral("127.0.0.171"));
  app.start();
  ASSERT_TRUE(app.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
  QWidget* chat = app.chatWindow();
  for (int i = 0; i < 60; ++i)
    ASSERT_TRUE(app.server().sendRoomMessage(QStringLiteral("Bob"), QStringLiteral("line %1").arg(i), QStringLiteral("Lobby")));
  ASSERT_TRUE(waitUntil([&] { return app.transcriptLines(chat).size() == 4 + 60; }));
  auto* transcript = childNamed<qtui::TranscriptView>(chat, QStringLiteral("txtChat"));
  QScrollBar* bar = transcript->verticalScrollBar();
  ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
  const auto marker = [&] { return childNamed(chat, QStringLiteral("cmdNewMessages")); };

  QTest::keyClick(transcript, Qt::Key_Home, Qt::ControlModifier);  // reading back from the top
  ASSERT_TRUE(app.server().sendRoomMessage(QStringLiteral("Bob"), QStringLiteral("new"), QStringLiteral("Lobby")));
  ASSERT_TRUE(waitUntil([&] { return marker() && marker()->isVisible(); }));
  EXPECT_EQ(bar->value(), 0);

  QTest::mouseClick(marker(), Qt::LeftButton);
  EXPECT_FALSE(marker()->isVisible());
  EXPECT_TRUE(waitUntil([&] { return bar->value() == bar->maximum(); }));
  EXPECT_EQ(app.transcriptStyledLines(chat).back(), chatLine(QStringLiteral("Bob"), QStringLiteral("new"), ui::Blue));
}

TEST(RoomChat, LogoutChangeRoomsAndTheCloseBoxLeaveTheRoomAndKeepTheConnection) {
  LiveClient app(QStringLiteral("127.0.0.73"));
  app.start();
  ASSERT_TRUE(app.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
  QWidget* chat = app.chatWindow();
  // A draft left in the compose box waits there for the next room.
  app.type(chat, QStringLiteral("txtSend"), QStringLiteral("draft"));

  const struct {
    const char* way;
    std::function<void()> leave;
    bool changesRooms;
  } ways[] = {
      {"Logout item", [&] { app.menuAction(QStringLiteral("mnuLogout"))->trigger(); }, false},
      {"Ctrl+L", [&] { app.pressShortcut(chat, Qt::Key_L, Qt::ControlModifier); }, false},
      {"close box", [&] { chat->close(); }, false},
      {"Change Rooms item", [&] { app.menuAction(QStringLiteral("rmchng"))->trigger(); }, true},
      {"Ctrl+R", [&] { app.pressShortcut(chat, Qt::Key_R, Qt::ControlModifier); }, true},
  };
  bool inRoom = true;
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    if (!inRoom) {
      ASSERT_TRUE(app.server().sendRoomList({QStringLiteral("Lobby (1)")}));
      ASSERT_TRUE(waitUntil([&] {
        return app.roomsWindow() && !app.listEntries(app.roomsWindow(), QStringLiteral("lstRooms")).isEmpty();
      }));
      app.doubleClickEntry(app.roomsWindow(), QStringLiteral("lstRooms"), QStringLiteral("Lobby (1)"));
      ASSERT_TRUE(app.waitForReceived(wire({"G3", "85", "17", "71", "abc", "55", "Lobby"})));
      ASSERT_TRUE(chat->isVisible());
      EXPECT_EQ(app.composeText(chat), QStringLiteral("draft"));
      EXPECT_TRUE(app.sendEnabled(chat));
      app.server().clearReceived();
    }
    ASSERT_TRUE(chat->isVisible());
    ASSERT_FALSE(app.loginWindow()->isVisible());

    way.leave();

    QByteArray expected = leaveRoom(QStringLiteral("abc"), QStringLiteral("Lobby"));
    if (way.changesRooms) expected += wire({"A8", "94", "03", "10&", "abc"});
    EXPECT_TRUE(app.waitForReceived(expected)) << app.server().received().toHex(' ').toStdString();
    EXPECT_FALSE(chat->isVisible());
    EXPECT_TRUE(waitUntilTheWindowManagerLetsGo(chat)) << "before the room window is shown again";
    EXPECT_EQ(app.transcriptLines(chat), QStringList());
    EXPECT_EQ(app.listEntries(chat, QStringLiteral("lstUsers")), QStringList());
    EXPECT_TRUE(app.loginWindow()->isVisible());
    EXPECT_EQ(app.loginStatus(), QStringLiteral("Offline"));
    EXPECT_TRUE(app.server().isConnected());
    EXPECT_EQ(app.server().connectionCount(), 1);
    if (way.changesRooms) {
      ASSERT_NE(app.roomsWindow(), nullptr);
      EXPECT_EQ(app.listEntries(app.roomsWindow(), QStringLiteral("lstRooms")), QStringList());
    } else {
      EXPECT_EQ(app.roomsWindow(), nullptr);
    }
    app.server().clearReceived();
    inRoom = false;
  }
}

}  // namespace
}  // namespace yarnek::test
