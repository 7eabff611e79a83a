#pragma once
// The client program wired as the real program wires it (Qt windows, the
// QTcpSocket adapter, the whole logic), against a scripted loopback server on
// the test's own address, and the user's hands: typing, clicking and
// double-clicking the real widgets, found by their design names.
//
// Each test uses its own loopback address (127.0.0.60 to 127.0.0.99, listed in
// the test files), so tests and builds run side by side.

#include "desktop_harness.h"
#include "test_server.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

class QAction;
class QWidget;

namespace yarnek::test {

class LiveClient {
 public:
  // The server listens on `address` unless told not to (nothing listening
  // there: a connect is refused). `retry` paces the client's own attempts to
  // come back after a loss, which a test of a server restart shortens.
  explicit LiveClient(const QString& address, bool listen = true, RetrySchedule retry = {});
  ~LiveClient();
  LiveClient(const LiveClient&) = delete;
  LiveClient& operator=(const LiveClient&) = delete;

  // Program start: the login window is shown, filled from Log.dat if any.
  void start() { client_.start(); }

  TestServer& server() { return server_; }
  QString address() const { return address_; }
  qtui::QtToolkit& toolkit() { return client_.toolkit(); }
  // The folder that stands for the program's own (Log.dat lives there).
  QString programFolder() const { return folder_.path(); }

  // --- the windows as the user sees them
  QWidget* loginWindow() const { return client_.loginWindow(); }
  QWidget* chatWindow() const { return client_.chatWindow(); }
  // The room list, unless it is gone or going (closed, joined).
  QWidget* roomsWindow() const { return client_.shownRoomsWindow(); }
  // The conversation windows on the screen.
  std::vector<QWidget*> messageWindows() const { return DesktopHarness::messageWindows(); }
  QWidget* messageWindow(const QString& title) const;

  QString loginStatus() const;
  QString messageStatus(QWidget* messageWindow) const;
  QStringList listEntries(QWidget* window, const QString& listName) const {
    return test::listEntries(window, listName);
  }
  QString composeText(QWidget* window) const;
  bool sendEnabled(QWidget* window) const;
  QStringList transcriptLines(QWidget* window) const { return test::transcriptLines(window); }
  std::vector<StyledLine> transcriptStyledLines(QWidget* window) const { return test::transcriptStyledLines(window); }

  // --- the user's hands
  // Replaces the text of a one-line box (select all, then type).
  void retype(QWidget* window, const QString& boxName, const QString& text);
  // Types into a box key by key, each key carrying its character (any
  // character, also those a keyboard layout would not have).
  void type(QWidget* window, const QString& boxName, const QString& text);
  void pressKey(QWidget* window, const QString& widgetName, int key, Qt::KeyboardModifiers modifiers = {});
  void click(QWidget* window, const QString& buttonName) { clickButton(window, buttonName); }
  // Clicks the list entry with this text, then double-clicks it.
  void doubleClickEntry(QWidget* window, const QString& listName, const QString& entry) {
    test::doubleClickEntry(window, listName, entry);
  }
  QAction* menuAction(const QString& actionName) const;
  // A shortcut pressed on the window, which must be active for it.
  void pressShortcut(QWidget* window, int key, Qt::KeyboardModifiers modifiers) {
    test::pressShortcut(window, key, modifiers);
  }

  // --- whole steps, each waiting (with a time limit) until it is done; false
  // when it did not get there.
  // Types the nickname and this server's address, clicks Login, and waits
  // for "Connected" with the Login packet received; the received bytes are
  // then cleared.
  bool logIn(const QString& nickname);
  // logIn, a room list with this room, and a double-click on it; waits until
  // the chat window shows the room and the JoinRoom has arrived, then clears
  // the received bytes.
  bool logInAndJoin(const QString& nickname, const QString& room);
  // Waits until the server has received exactly `expected` (more bytes fail at once).
  bool waitForReceived(const QByteArray& expected);
  // Waits, without letting the client run, until the client's end of the
  // connection holds every byte the server wrote (its kernel acknowledged
  // them): the client finds them at its next event pump, such as the one
  // inside the next send.
  bool waitUntilDeliveredUnread();

 private:
  QTemporaryDir folder_;
  QString address_;
  TestServer server_;
  DesktopHarness client_;
};

}  // namespace yarnek::test
