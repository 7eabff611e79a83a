// The four windows as designed: sizes from twips, names, keyboard, menus,
// close boxes, and windows that go away while their own handlers still run.

#include "ui/qt/qt_toolkit.h"

#include "active_window.h"
#include "qt_printers.h"
#include "wait_until.h"

#include "ui/qt/windows/panel_status_bar.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QMenu>
#include <QShortcut>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace yarnek::qtui {
namespace {

// One object stands in for all three event sinks, so calls from different windows land in one list
// in the order raised. The two unloadRequested overloads differ only in their parameter, hence the
// "login." and "chat." prefixes.
struct Recorder : ui::LoginWindowEvents, ui::RoomsWindowEvents, ui::ChatWindowEvents {
  QStringList calls;
  bool refuseChatClose = true;
  std::function<void()> onRoomsDoubleClicked;

  void loginClicked() override { calls << "loginClicked"; }
  void cykClicked() override { calls << "cykClicked"; }
  void unloadRequested() override { calls << "login.unloadRequested"; }
  void createRoomClicked() override { calls << "createRoomClicked"; }
  void roomsDoubleClicked() override {
    calls << "roomsDoubleClicked";
    if (onRoomsDoubleClicked) onRoomsDoubleClicked();
  }
  void sendClicked() override { calls << "sendClicked"; }
  void sendBoxChanged() override { calls << "sendBoxChanged"; }
  // The key code comes by reference, so the caller finds 0 in it afterwards.
  void sendBoxKeyDown(int& keyCode, int) override {
    calls << "sendBoxKeyDown";
    keyCode = 0;
  }
  void usersDoubleClicked() override { calls << "usersDoubleClicked"; }
  void aboutClicked() override { calls << "aboutClicked"; }
  void logoutClicked() override { calls << "logoutClicked"; }
  void changeRoomsClicked() override { calls << "changeRoomsClicked"; }
  void unloadRequested(bool& cancel) override {
    calls << "chat.unloadRequested";
    cancel = refuseChatClose;
  }
};

// Counts changes apart from calls, so tests can compare calls exactly while text is typed or set.
// changesAfterClose counts just those that arrive once closed() has run.
struct MessageRecorder : ui::MessageWindowEvents {
  QStringList calls;
  std::function<void()> onSend;
  bool closed_ = false;
  int changesAfterClose = 0;
  int changes = 0;

  void sendClicked() override {
    calls << "sendClicked";
    if (onSend) onSend();
  }
  void sendBoxChanged() override {
    ++changes;
    if (closed_) ++changesAfterClose;
  }
  void sendBoxKeyDown(int&, int) override {}
  void closed() override {
    calls << "closed";
    closed_ = true;
  }
};

// A cast across to the QWidget side of the concrete window; it gives null if that window is not a
// QWidget.
QWidget* widgetOf(ui::Window& window) { return dynamic_cast<QWidget*>(&window); }

// Runs the deletions that deleteLater() has postponed, for all objects because the receiver is
// null. A test can therefore check that a window is still alive before this call and gone after
// it.
void deleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class WindowsTest : public ::testing::Test {
 protected:
  // The same recorder is given three times, once per interface. Conversation windows are not
  // covered here: each gets its events object from loadMessageWindow().
  WindowsTest() { toolkit.setEventSinks({&events, &events, &events}); }

  QWidget* shownAndActive(ui::Window& window) {
    window.show();
    QWidget* widget = widgetOf(window);
    EXPECT_TRUE(test::waitForActiveWindow(widget));
    return widget;
  }

  QtToolkit toolkit;
  Recorder events;
  MessageRecorder messageEvents;
};

TEST_F(WindowsTest, SizesAndPlacesComeFromTwipsAt96Dpi) {
  // The pixel numbers below hold at 96 dpi only. A twip is 1/1440 inch, so 15 twips make one pixel
  // and a width of 218 pixels stands for 3270 twips.
  ASSERT_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInchX(), 96);
  QWidget* login = widgetOf(toolkit.loginWindow());
  QWidget* rooms = widgetOf(toolkit.loadRoomsWindow());
  QWidget* chat = widgetOf(toolkit.chatWindow());
  QWidget* message = widgetOf(toolkit.loadMessageWindow(messageEvents));

  EXPECT_EQ(login->size(), QSize(218, 165));
  EXPECT_EQ(rooms->size(), QSize(265, 225));
  EXPECT_EQ(message->size(), QSize(306, 236));
  // The parent of txtChat is the client area. The menu bar sits above it, so the window is taller
  // than the design's 297 pixels by the client's y offset.
  QWidget* chatClient = chat->findChild<QWidget*>("txtChat")->parentWidget();
  EXPECT_EQ(chatClient->size(), QSize(521, 297));  // below the menu bar
  EXPECT_EQ(chat->size(), QSize(521, 297 + chatClient->y()));

  struct Place {
    QWidget* window;
    const char* control;
    QRect inParent;
  };
  // Each rectangle is relative to the control's direct parent, which need not be the window. The
  // status bars end at the bottom edge: 145 + 20 = 165 for the login window, 215 + 21 = 236 for
  // the conversation.
  const Place places[] = {
      {login, "txtNick", {80, 32, 129, 19}},    {login, "cyk", {112, 120, 105, 25}},
      {login, "Stat", {0, 145, 218, 20}},       {rooms, "lstRooms", {8, 16, 137, 185}},
      {rooms, "cmdCreate", {168, 8, 89, 25}},   {chat, "txtChat", {8, 8, 369, 241}},
      {chat, "cmdSend", {312, 256, 65, 33}},    {message, "txtSend", {8, 176, 217, 33}},
      {message, "Stat", {0, 215, 306, 21}},
  };
  for (const Place& p : places) {
    const QWidget* control = p.window->findChild<QWidget*>(p.control);
    // Stops the test here, as the next line dereferences the control.
    ASSERT_NE(control, nullptr) << p.control;
    EXPECT_EQ(control->geometry(), p.inParent) << p.window->objectName().toStdString() << "." << p.control;
  }

  // Equal minimum and maximum sizes are what keep the user from resizing a window.
  for (QWidget* window : {login, rooms, chat, message}) {
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << window->objectName().toStdString();
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
  }
}

// Qt's own client-side decorations on Wayland draw a maximize button whatever
// the window's hints; pressing it asks for the maximized state, as this does.
TEST_F(WindowsTest, FixedSizeWindowsStayAtTheirSizeWhenAskedToMaximize) {
  for (ui::Window* view : std::initializer_list<ui::Window*>{&toolkit.loginWindow(), &toolkit.loadRoomsWindow(),
                                                             &toolkit.chatWindow(),
                                                             &toolkit.loadMessageWindow(messageEvents)}) {
    view->show();
    QWidget* window = widgetOf(*view);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QSize designSize = window->size();
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
    EXPECT_TRUE(test::waitUntil([&] { return !window->isMaximized(); })) << window->objectName().toStdString();
    EXPECT_EQ(window->size(), designSize) << window->objectName().toStdString();
    EXPECT_EQ(window->windowHandle()->windowStates() & Qt::WindowMaximized, Qt::WindowStates());
  }
}

TEST_F(WindowsTest, WindowsAndControlsCarryTheirDesignNamesAndCaptions) {
  struct Window {
    ui::Window& view;
    const char* name;
    const char* caption;
    QStringList controls;
  };
  const Window windows[] = {
      {toolkit.loginWindow(), "frmClient", "Yarnek Chat - Login",
       {"txtNick", "txtServer", "chkRemember", "cmdLogin", "cmdCancel", "cyk", "Stat", "fraLogin", "Label1", "lblNick",
        "lblServer"}},
      {toolkit.loadRoomsWindow(), "frmRooms", "Yarnek Chat - Rooms", {"fraRooms", "lstRooms", "cmdCreate"}},
      {toolkit.chatWindow(), "frmChat", "YarnekChat -Chat Window",
       {"txtChat", "lstUsers", "txtSend", "cmdSend", "mnuFile", "mnuHelp"}},
      {toolkit.loadMessageWindow(messageEvents), "frmMessage", "Yarnek Chat- PM",
       {"txtChat", "txtSend", "cmdSend", "Stat"}},
  };
  for (const Window& w : windows) {
    QWidget* widget = widgetOf(w.view);
    EXPECT_EQ(widget->objectName(), w.name);
    EXPECT_EQ(w.view.caption(), w.caption);
    EXPECT_EQ(widget->windowTitle(), w.caption);
    for (const QString& name : w.controls) {
      const QWidget* control = widget->findChild<QWidget*>(name);
      EXPECT_NE(control, nullptr) << w.name << "." << name.toStdString();
    }
  }
  QWidget* chat = widgetOf(toolkit.chatWindow());
  for (const char* item : {"rmchng", "mnuLogout", "mnuAbout"}) EXPECT_NE(chat->findChild<QAction*>(item), nullptr) << item;

  // A caption is read back exactly as written, and shown as written.
  const QString room = QStringLiteral("Chat Room -- odd [*] name");
  toolkit.chatWindow().setCaption(room);
  EXPECT_EQ(toolkit.chatWindow().caption(), room);
  toolkit.chatWindow().show();
  EXPECT_EQ(chat->windowHandle()->title(), room);
}

// Whether a control shows its whole caption in its place, by what Qt itself
// says such a control needs.
bool readsWhole(const QWidget& control) {
  const QFontMetrics metrics = control.fontMetrics();
  if (const auto* label = qobject_cast<const QLabel*>(&control)) {
    const QSize text = metrics.size(0, label->text());
    return text.width() <= label->contentsRect().width() && text.height() <= label->contentsRect().height();
  }
  if (const auto* box = qobject_cast<const QCheckBox*>(&control)) return box->sizeHint().width() <= box->width();
  if (const auto* frame = qobject_cast<const QGroupBox*>(&control))
    return frame->minimumSizeHint().width() <= frame->width();
  if (const auto* button = qobject_cast<const QPushButton*>(&control)) {
    const QSize text = metrics.size(Qt::TextShowMnemonic, button->text());
    const int frameWidth = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    return text.width() + 2 * frameWidth <= button->width() && text.height() + 2 * frameWidth <= button->height();
  }
  ADD_FAILURE() << "not a captioned control: " << control.objectName().toStdString();
  return false;
}

// The style for one test, and the one before it after.
class ApplicationStyle {
 public:
  ApplicationStyle() : before_(QApplication::style()->name()) {}
  ~ApplicationStyle() { QApplication::setStyle(before_); }
  void set(const QString& name) { ASSERT_NE(QApplication::setStyle(name), nullptr) << name.toStdString(); }

 private:
  QString before_;
};

TEST_F(WindowsTest, EveryCaptionReadsWholeInItsFixedSizeWhateverTheStyleAndTheFont) {
  ApplicationStyle style;
  style.set(QStringLiteral("Windows"));
  struct Window {
    QWidget* widget;
    QStringList captions;
  };
  const Window windows[] = {
      {widgetOf(toolkit.loginWindow()),
       {"fraLogin", "Label1", "lblNick", "lblServer", "chkRemember", "cmdCancel", "cmdLogin", "cyk"}},
      {widgetOf(toolkit.loadRoomsWindow()), {"fraRooms", "cmdCreate"}},
      {widgetOf(toolkit.chatWindow()), {"cmdSend"}},
      {widgetOf(toolkit.loadMessageWindow(messageEvents)), {"cmdSend"}},
  };
  const auto captionSizes = [&] {
    std::vector<double> sizes;
    for (const Window& w : windows)
      for (const QString& name : w.captions) sizes.push_back(w.widget->findChild<QWidget*>(name)->font().pointSizeF());
    return sizes;
  };
  const auto expectAllWhole = [&](const char* when) {
    for (const Window& w : windows) {
      for (const QString& name : w.captions) {
        const QWidget* control = w.widget->findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr) << name.toStdString();
        EXPECT_TRUE(readsWhole(*control)) << when << ": " << w.widget->objectName().toStdString() << "."
                                          << name.toStdString() << " in " << control->font().toString().toStdString();
      }
    }
  };
  std::vector<QSize> sizes;
  for (const Window& w : windows) {
    w.widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.widget));
    sizes.push_back(w.widget->size());
  }
  const QFont designFont = windows[0].widget->font();
  expectAllWhole("as designed");
  const std::vector<double> designSizes = captionSizes();

  // Wide fonts, as a desktop without Tahoma's look-alikes falls back to, and
  // Fusion, whose buttons and check boxes take more room.
  const struct {
    const char* family;
    double points;
  } fonts[] = {{"DejaVu Sans", 8.25}, {"DejaVu Sans Mono", 8.25}, {"DejaVu Sans", 9.75}};
  for (const auto& f : fonts) {
    QFont wide(QString::fromLatin1(f.family));
    wide.setPointSizeF(f.points);
    for (const Window& w : windows) w.widget->setFont(wide);
    const std::string font = wide.toString().toStdString();
    expectAllWhole(("Windows style, " + font).c_str());
    style.set(QStringLiteral("Fusion"));
    expectAllWhole(("Fusion, " + font).c_str());
    // Only what would be cut is made smaller: "Nickname:" has room to spare,
    // and what a frame holds keeps the window's font whatever its title takes.
    for (const auto& [window, control] : {std::pair{windows[0].widget, "lblNick"}, std::pair{windows[0].widget, "txtNick"},
                                          std::pair{windows[1].widget, "lstRooms"}})
      EXPECT_EQ(window->findChild<QWidget*>(control)->font().pointSizeF(), f.points) << control << " in " << font;
    style.set(QStringLiteral("Windows"));
  }
  // The windows keep their sizes throughout, and once the font is the
  // design's again, so are the captions' fonts.
  for (const Window& w : windows) w.widget->setFont(designFont);
  EXPECT_EQ(captionSizes(), designSizes);
  for (size_t i = 0; i < std::size(windows); ++i) EXPECT_EQ(windows[i].widget->size(), sizes[i]);
}

TEST_F(WindowsTest, LoginKeyboardOrderAndNoDefaultButton) {
  QWidget* login = shownAndActive(toolkit.loginWindow());
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "txtNick");

  QStringList order;
  // Notes the name before each Tab, so the sixth Tab leaves cyk and must wrap round to txtNick.
  for (int i = 0; i < 6; ++i) {
    order << QApplication::focusWidget()->objectName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  EXPECT_EQ(order, (QStringList{"txtNick", "txtServer", "chkRemember", "cmdLogin", "cmdCancel", "cyk"}));
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "txtNick");  // and round again

  // None of these keys may press a button from a text box; the empty call list below proves it.
  for (const char* box : {"txtNick", "txtServer"}) {
    QWidget* edit = login->findChild<QWidget*>(box);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);
    QTest::keyClick(edit, Qt::Key_Escape);
  }
  // Inside a QDialog a push button is auto-default unless told otherwise, and Return in a text box
  // would then press one.
  for (const QPushButton* button : login->findChildren<QPushButton*>()) {
    EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
    EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
  }
  EXPECT_EQ(events.calls, QStringList());

  // An access key presses its button after a short animation.
  QTest::keyClick(login, Qt::Key_C, Qt::AltModifier);  // Cancel: no action
  QTest::keyClick(login, Qt::Key_L, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !events.calls.isEmpty(); }, 2000));
  QTest::mouseClick(login->findChild<QPushButton*>("cyk"), Qt::LeftButton);
  // The exact list also shows that Alt+C raised nothing.
  EXPECT_EQ(events.calls, (QStringList{"loginClicked", "cykClicked"}));
}

TEST_F(WindowsTest, LoginCloseBoxAsksTheLogicAndTheWindowStays) {
  QWidget* login = shownAndActive(toolkit.loginWindow());
  // The login window's unloadRequested() has no cancel flag to answer with, so the window itself
  // must ignore the close and leave the decision to the logic.
  login->close();
  EXPECT_EQ(events.calls, QStringList{"login.unloadRequested"});
  EXPECT_TRUE(login->isVisible());
}

TEST_F(WindowsTest, ChatMenusShortcutsAndSendButton) {
  QWidget* chat = shownAndActive(toolkit.chatWindow());
  auto* send = chat->findChild<QPushButton*>("cmdSend");
  EXPECT_FALSE(send->isEnabled());
  // Had this click counted, sendClicked would come first in the list below.
  QTest::mouseClick(send, Qt::LeftButton);  // disabled: no click
  QTest::keyClick(chat, Qt::Key_R, Qt::ControlModifier);
  QTest::keyClick(chat, Qt::Key_L, Qt::ControlModifier);
  chat->findChild<QAction*>("mnuAbout")->trigger();
  // Alt+S can press the button only once it is enabled.
  toolkit.chatWindow().cmdSend().setEnabled(true);
  QTest::keyClick(chat, Qt::Key_S, Qt::AltModifier);
  // The access key's click comes last and late, so the wait is for the fourth call.
  EXPECT_TRUE(QTest::qWaitFor([&] { return events.calls.size() == 4; }, 2000));
  EXPECT_EQ(events.calls, (QStringList{"changeRoomsClicked", "logoutClicked", "aboutClicked", "sendClicked"}));
}

TEST_F(WindowsTest, ChatCloseBoxIsRefusedOrOnlyHides) {
  ui::ChatView& view = toolkit.chatWindow();
  QWidget* chat = shownAndActive(view);
  view.txtChat().setSelText(QStringLiteral("kept"));

  events.refuseChatClose = true;
  chat->close();
  EXPECT_TRUE(chat->isVisible());

  events.refuseChatClose = false;
  chat->close();
  // Had the close scheduled a deletion, it would happen here and the checks below would fail.
  deleteClosedWindows();
  EXPECT_FALSE(chat->isVisible());
  // The same object with its text intact: closing hid the window and built no new one.
  EXPECT_EQ(&toolkit.chatWindow(), &view);
  EXPECT_EQ(view.txtChat().text(), QStringLiteral("kept"));
  EXPECT_EQ(events.calls, (QStringList{"chat.unloadRequested", "chat.unloadRequested"}));
}

TEST_F(WindowsTest, RoomListClosedByItsCloseBoxIsGoneAndComesBackEmpty) {
  ui::RoomsView& first = toolkit.loadRoomsWindow();
  first.lstRooms().add(QStringLiteral("Lobby (1)"));
  // A QPointer turns null when its widget is destroyed, so it can be tested after the deletion
  // where a plain pointer could not.
  QPointer<QWidget> widget = widgetOf(first);
  first.show();
  widget->close();
  // The toolkit forgets the window at the close, before the widget is deleted, so a load in
  // between cannot hand back the dying one.
  EXPECT_EQ(toolkit.roomsWindow(), nullptr);
  deleteClosedWindows();
  EXPECT_TRUE(widget.isNull());

  ui::RoomsView& second = toolkit.loadRoomsWindow();
  EXPECT_EQ(toolkit.roomsWindow(), &second);
  EXPECT_EQ(second.lstRooms().count(), 0);
}

TEST_F(WindowsTest, RoomListUnloadedInsideItsOwnDoubleClickOutlivesTheHandler) {
  ui::RoomsView& rooms = toolkit.loadRoomsWindow();
  rooms.lstRooms().add(QStringLiteral("Lobby (1)"));
  QPointer<QWidget> widget = widgetOf(rooms);
  QWidget* list = shownAndActive(rooms)->findChild<QWidget*>("lstRooms");
  bool aliveAfterPump = false;
  // Unloads the window while the list's double click is still being delivered, then runs events in
  // two ways. Neither may carry out the deletion, or the list would return into a destroyed
  // object.
  events.onRoomsDoubleClicked = [&] {
    toolkit.unloadRoomsWindow();
    toolkit.processEvents();  // as a send does
    toolkit.runEventsFor(std::chrono::milliseconds(5));
    // The pointer is tested first, so rooms is not touched if the widget has gone.
    aliveAfterPump = !widget.isNull() && rooms.lstRooms().count() == 1;
  };
  // Mouse events of an item view go to its viewport; the point lies in the first row, on "Lobby
  // (1)".
  QTest::mouseDClick(static_cast<QListWidget*>(list)->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
  EXPECT_TRUE(aliveAfterPump);
  EXPECT_EQ(toolkit.roomsWindow(), nullptr);
  deleteClosedWindows();
  EXPECT_TRUE(widget.isNull());
}

TEST_F(WindowsTest, ConversationClosedDuringItsOwnSendIsDestroyedAfterTheHandler) {
  ui::MessageView& view = toolkit.loadMessageWindow(messageEvents);
  view.setCaption(QStringLiteral("peer"));
  QPointer<QWidget> widget = widgetOf(view);
  shownAndActive(view);
  view.cmdSend().setEnabled(true);
  QString captionAfterPump;
  messageEvents.onSend = [&] {
    // The user's close box is handled while the send lets events run.
    QMetaObject::invokeMethod(widget, &QWidget::close, Qt::QueuedConnection);
    // Delivers the queued close in the middle of the button's click, so closed() is recorded
    // before onSend returns.
    toolkit.processEvents();
    toolkit.runEventsFor(std::chrono::milliseconds(5));  // and more events run later in the handler
    // Reads the caption only if the window still exists; otherwise the text "(deleted)" makes the
    // comparison below fail.
    captionAfterPump = widget ? view.caption() : QStringLiteral("(deleted)");
    view.txtSend().setText(QString());
  };
  QTest::mouseClick(widget->findChild<QPushButton*>("cmdSend"), Qt::LeftButton);

  // The close is reported once, and while the send is still under way.
  EXPECT_EQ(messageEvents.calls, (QStringList{"sendClicked", "closed"}));
  EXPECT_EQ(captionAfterPump, QStringLiteral("peer"));
  EXPECT_FALSE(widget.isNull());  // not while its handler ran
  deleteClosedWindows();
  EXPECT_TRUE(widget.isNull());
  EXPECT_EQ(messageEvents.changesAfterClose, 0) << "the box emptied after the close raises nothing";
}

// The typing notice rides on the window's Change of its compose box (the box
// itself raises it for every key and every text set): each key reaches the
// logic, and nothing does while the window sits idle.
TEST_F(WindowsTest, ConversationWindowDesignStateAndItsComposeBoxChanges) {
  ui::MessageView& view = toolkit.loadMessageWindow(messageEvents);
  EXPECT_FALSE(view.isVisible());
  EXPECT_FALSE(view.cmdSend().isEnabled());
  EXPECT_EQ(view.stat().panelText(1), QString());
  QWidget* window = shownAndActive(view);
  EXPECT_TRUE(test::letPendingEventsRun());
  EXPECT_EQ(messageEvents.changes, 0);

  QTest::keyClicks(window->findChild<QWidget*>("txtSend"), "hi");
  EXPECT_EQ(messageEvents.changes, 2);
}

// Both transcript windows: Ctrl+F opens the find bar with the focus in it,
// Enter there sends nothing, Esc gives the focus back to the compose box.
TEST_F(WindowsTest, CtrlFOpensTheFindBarAndEscGoesBackToTheComposeBox) {
  ui::MessageView& conversation = toolkit.loadMessageWindow(messageEvents);
  // The chat window reports to events and the conversation to messageEvents, so both recorders are
  // checked after the loop.
  const struct {
    const char* name;
    ui::Window& window;
  } windows[] = {{"frmChat", toolkit.chatWindow()}, {"frmMessage", conversation}};
  for (const auto& w : windows) {
    SCOPED_TRACE(w.name);
    QWidget* window = shownAndActive(w.window);
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "txtFind");
    // Were the focus still in the compose box, this "x" would raise a change there and the checks
    // after the loop would fail.
    QTest::keyClicks(QApplication::focusWidget(), "x");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Compares the widget itself, not its name, because both windows have a txtSend.
    EXPECT_EQ(QApplication::focusWidget(), window->findChild<QWidget*>("txtSend"));
    EXPECT_FALSE(window->findChild<QWidget*>("fraFind")->isVisible());
  }
  // The chat window's changes and key presses are recorded as calls, so an empty list rules them
  // out too.
  EXPECT_EQ(events.calls, QStringList());
  EXPECT_EQ(messageEvents.calls, QStringList());
  EXPECT_EQ(messageEvents.changes, 0);
}

QString accessibleName(QObject* object) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
  return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("(not accessible)");
}

QAccessible::Role accessibleRole(QObject* object) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
  return accessible ? accessible->role() : QAccessible::NoRole;
}

// A screen reader says what a person sees, never the design's names, which
// stay the object names tests and automation find the controls by: a
// window's title (a conversation's is the peer), a field's label, a
// button's caption without its ampersand, a frame's caption, a label's and
// a status bar's text. What nothing on the screen names goes unnamed, and a
// screen reader says what it is.
TEST_F(WindowsTest, EachControlIsNamedByWhatAPersonSeesAndKeepsItsDesignName) {
  ui::MessageView& conversation = toolkit.loadMessageWindow(messageEvents);
  conversation.setCaption(QStringLiteral("ann"));
  QWidget* login = widgetOf(toolkit.loginWindow());
  QWidget* rooms = widgetOf(toolkit.loadRoomsWindow());
  QWidget* chat = widgetOf(toolkit.chatWindow());
  QWidget* message = widgetOf(conversation);
  login->findChild<PanelStatusBar*>(QStringLiteral("Stat"))->setPanelText(1, QStringLiteral("Connecting"));
  const QString clock = login->findChild<PanelStatusBar*>(QStringLiteral("Stat"))->panelText(2);
  message->findChild<PanelStatusBar*>(QStringLiteral("Stat"))->setPanelText(1, QStringLiteral("ann is typing"));
  const struct {
    QWidget* window;
    const char* control;  // the window itself when null
    QString name;
  } cases[] = {
      {login, nullptr, QStringLiteral("Yarnek Chat - Login")},
      {login, "fraLogin", QStringLiteral("Chat Login:")},
      {login, "Label1", QStringLiteral("Server IP changed? See our web site.")},
      {login, "lblNick", QStringLiteral("Nickname:")},
      {login, "txtNick", QStringLiteral("Nickname:")},
      {login, "lblServer", QStringLiteral("Server IP:")},
      {login, "txtServer", QStringLiteral("Server IP:")},
      {login, "chkRemember", QStringLiteral("Remember Nickname and Server")},
      {login, "cmdLogin", QStringLiteral("Login")},
      {login, "cmdCancel", QStringLiteral("Cancel")},
      {login, "cyk", QStringLiteral("Connect to Yarnek")},
      {login, "Stat", QStringLiteral("Connecting, ") + clock},
      {rooms, nullptr, QStringLiteral("Yarnek Chat - Rooms")},
      {rooms, "fraRooms", QStringLiteral("Room (User Count):")},
      {rooms, "lstRooms", QString()},
      {rooms, "cmdCreate", QStringLiteral("Create Room")},
      {chat, nullptr, QStringLiteral("YarnekChat -Chat Window")},
      {chat, "txtChat", QString()},
      {chat, "lstUsers", QString()},
      {chat, "txtSend", QString()},
      {chat, "cmdSend", QStringLiteral("Send")},
      {chat, "mnuFile", QStringLiteral("File")},
      {chat, "mnuHelp", QStringLiteral("Help")},
      {message, nullptr, QStringLiteral("ann")},
      {message, "txtChat", QString()},
      {message, "txtSend", QString()},
      {message, "cmdSend", QStringLiteral("Send")},
      {message, "Stat", QStringLiteral("ann is typing")},
  };
  for (const auto& c : cases) {
    const std::string where = c.window->objectName().toStdString() + (c.control ? std::string(".") + c.control : "");
    QWidget* control = c.control ? c.window->findChild<QWidget*>(QString::fromLatin1(c.control)) : c.window;
    ASSERT_NE(control, nullptr) << where << ": no control goes by that name";
    EXPECT_EQ(accessibleName(control), c.name) << where;
  }
  EXPECT_EQ(login->objectName(), "frmClient");
  EXPECT_EQ(rooms->objectName(), "frmRooms");
  EXPECT_EQ(chat->objectName(), "frmChat");
  EXPECT_EQ(message->objectName(), "frmMessage");

  // A room's name is read as its title bar shows it, a mark Qt would take
  // for its own included.
  toolkit.chatWindow().setCaption(QStringLiteral("odd [*] room"));
  EXPECT_EQ(accessibleName(chat), "odd [*] room");
}

// Each window is a window to a screen reader, so "read title" reads its
// title; a status bar is a status bar, so "read status bar" finds it; and
// the find bar is a bar on the transcript, not a window of its own, so
// moving into the find box does not seem to leave the window.
TEST_F(WindowsTest, WindowsStatusBarsAndTheFindBarHaveTheirOwnRoles) {
  ui::MessageView& conversation = toolkit.loadMessageWindow(messageEvents);
  QWidget* login = widgetOf(toolkit.loginWindow());
  QWidget* message = widgetOf(conversation);
  for (QWidget* window : {login, widgetOf(toolkit.loadRoomsWindow()), widgetOf(toolkit.chatWindow()), message})
    EXPECT_EQ(accessibleRole(window), QAccessible::Window) << window->objectName().toStdString();
  for (QWidget* window : {login, message}) {
    EXPECT_EQ(accessibleRole(window->findChild<QWidget*>(QStringLiteral("Stat"))), QAccessible::StatusBar)
        << window->objectName().toStdString();
  }

  const struct {
    const char* name;
    ui::Window& window;
  } withFind[] = {{"frmChat", toolkit.chatWindow()}, {"frmMessage", conversation}};
  for (const auto& w : withFind) {
    SCOPED_TRACE(w.name);
    QWidget* window = shownAndActive(w.window);
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    QWidget* bar = window->findChild<QWidget*>(QStringLiteral("fraFind"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(accessibleRole(bar), QAccessible::ToolBar);
    QTest::keyClicks(window->findChild<QWidget*>(QStringLiteral("txtFind")), "nowhere");
    QWidget* count = window->findChild<QWidget*>(QStringLiteral("lblFindCount"));
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return accessibleName(count) == "No matches"; })) << accessibleName(count).toStdString();
  }
}

}  // namespace
}  // namespace yarnek::qtui

namespace yarnek::qtui {
namespace {

// The History window is the one addition to the room and conversation
// windows: Ctrl+Shift+F in both (the room window's File menu names it), a key
// nothing else in either window takes, while Ctrl+F still finds in the transcript.
TEST_F(WindowsTest, CtrlShiftFInTheRoomAndConversationWindowsOpensTheHistory) {
  int opened = 0;
  toolkit.setHistoryOpener([&] { ++opened; });
  const QKeySequence ctrlShiftF(Qt::CTRL | Qt::SHIFT | Qt::Key_F);
  for (ui::Window* window : {static_cast<ui::Window*>(&toolkit.chatWindow()),
                             static_cast<ui::Window*>(&toolkit.loadMessageWindow(messageEvents))}) {
    QWidget* widget = shownAndActive(*window);
    SCOPED_TRACE(widget->objectName().toStdString());
    int taking = 0;
    for (const QAction* action : widget->findChildren<QAction*>()) taking += action->shortcuts().contains(ctrlShiftF);
    for (const QShortcut* shortcut : widget->findChildren<QShortcut*>()) taking += shortcut->keys().contains(ctrlShiftF);
    EXPECT_EQ(taking, 1);

    auto* compose = widget->findChild<QWidget*>(QStringLiteral("txtSend"));
    compose->setFocus();
    opened = 0;
    QTest::keyClick(compose, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "txtFind");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::keyClick(compose, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(opened, 1);
    window->hide();
  }

  // The design's items keep their places; History comes after them.
  const auto* file = widgetOf(toolkit.chatWindow())->findChild<QMenu*>(QStringLiteral("mnuFile"));
  QStringList items;
  for (const QAction* action : file->actions()) items << (action->isSeparator() ? "-" : action->objectName());
  EXPECT_EQ(items, QStringList({"rmchng", "mnuLogout", "-", "mnuHistory"}));
  QAction* history = file->actions().last();
  EXPECT_EQ(history->text(), QStringLiteral("History\u2026"));
  history->trigger();
  EXPECT_EQ(opened, 2);
}

}  // namespace
}  // namespace yarnek::qtui
