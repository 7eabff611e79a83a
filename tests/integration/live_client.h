#pragma once
// The client program wired as the real program wires it (Qt windows, the
// QTcpSocket adapter, the whole logic), against a scripted loopback server on
// the test's own address, and the user's hands: typing, clicking and
// double-clicking the real widgets, found by their design names.
//
// Each test uses its own loopback address (127.0.0.60 to 127.0.0.99, listed in
// the test files), so tests and builds run side by side.

#include "test_server.h"

#include "client/chat_client.h"
#include "ui/qt/qt_socket.h"
#include "ui/qt/qt_toolkit.h"
#include "ui/qt/styled_runs.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <initializer_list>
#include <memory>
#include <ostream>
#include <vector>

class QAction;
class QListWidget;
class QWidget;

namespace yarnek::qtui {

inline void PrintTo(const StyledRun& run, std::ostream* os) {
  *os << "{\"" << run.text.toStdString() << "\", " << (run.bold ? "bold" : "plain") << ", 0x" << std::hex
      << run.colour << std::dec << "}";
}

}  // namespace yarnek::qtui

namespace yarnek::test {

// A client packet as it goes on the wire: "CHT", "30", then the given fields,
// every field followed by the separator, in Windows-1252.
QByteArray wire(std::initializer_list<QString> fields);

// One line of a transcript: its runs, line break left out.
using StyledLine = std::vector<qtui::StyledRun>;

class LiveClient {
 public:
  // The server listens on `address` unless told not to (nothing listening
  // there: a connect is refused).
  explicit LiveClient(const QString& address, bool listen = true);
  ~LiveClient();
  LiveClient(const LiveClient&) = delete;
  LiveClient& operator=(const LiveClient&) = delete;

  // Program start: the login window is shown, filled from Log.dat if any.
  void start();

  TestServer& server() { return server_; }
  QString address() const { return address_; }
  qtui::QtToolkit& toolkit() { return qt_; }
  // The folder that stands for the program's own (Log.dat lives there).
  QString programFolder() const { return folder_.path(); }

  // --- the windows as the user sees them
  QWidget* loginWindow() const;
  QWidget* chatWindow() const;
  // The room list, unless it is gone or going (closed, joined).
  QWidget* roomsWindow() const;
  // The conversation windows on the screen.
  std::vector<QWidget*> messageWindows() const;
  QWidget* messageWindow(const QString& title) const;

  QString loginStatus() const;
  QString messageStatus(QWidget* messageWindow) const;
  QStringList listEntries(QWidget* window, const QString& listName) const;
  QString composeText(QWidget* window) const;
  bool sendEnabled(QWidget* window) const;
  QStringList transcriptLines(QWidget* window) const;
  std::vector<StyledLine> transcriptStyledLines(QWidget* window) const;

  // --- the user's hands
  // Replaces the text of a one-line box (select all, then type).
  void retype(QWidget* window, const QString& boxName, const QString& text);
  // Types into a box key by key, each key carrying its character (any
  // character, also those a keyboard layout would not have).
  void type(QWidget* window, const QString& boxName, const QString& text);
  void pressKey(QWidget* window, const QString& widgetName, int key, Qt::KeyboardModifiers modifiers = {});
  void click(QWidget* window, const QString& buttonName);
  // Clicks the list entry with this text, then double-clicks it.
  void doubleClickEntry(QWidget* window, const QString& listName, const QString& entry);
  QAction* menuAction(const QString& actionName) const;
  // A shortcut pressed on the window, which must be active for it.
  void pressShortcut(QWidget* window, int key, Qt::KeyboardModifiers modifiers);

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
  qtui::QtSocket socket_;
  mutable qtui::QtToolkit qt_;  // its windows are made by their first use, reading included
  std::unique_ptr<ChatClient> client_;
};

}  // namespace yarnek::test
