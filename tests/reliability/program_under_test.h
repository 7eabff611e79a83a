#pragma once
// The client program wired as the real program wires it (Qt windows, the
// QTcpSocket adapter, the whole logic), its remembered login kept in a
// temporary folder, against a scripted loopback server on the test's own
// address; and the user's hands on the real widgets, found by design names.
//
// Reliability tests use the addresses 127.0.0.100 to 127.0.0.140, one a test,
// listed in each test file.

#include "desktop_harness.h"
#include "test_server.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>

class QWidget;

namespace yarnek::test {

struct ProgramOptions {
  bool listen = true;  // false: nothing listens on the address until the test says so
  std::chrono::milliseconds connectTimeout = qtui::QtSocket::kDefaultConnectTimeout;
  std::optional<qtui::DeadConnectionTimes> deadConnection = qtui::DeadConnectionTimes{};
  RetrySchedule retry{};
};

class ProgramUnderTest {
 public:
  explicit ProgramUnderTest(const QString& address, ProgramOptions options = {});
  // Another run of the program on the same folders (a restart), its server unused.
  ProgramUnderTest(const QString& address, const QString& programFolder, const QString& userDataFolder);
  ~ProgramUnderTest();
  ProgramUnderTest(const ProgramUnderTest&) = delete;
  ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

  // Program start: the login window is shown, filled from Log.dat if any.
  void start() { client_->start(); }
  // The user closes the login window: the fields are saved, the program ends.
  void closeLoginWindow();

  TestServer& server() { return server_; }
  QString address() const { return address_; }
  qtui::QtToolkit& toolkit() { return client_->toolkit(); }
  // The folders that stand for the program's own and the user's data folder.
  QString programFolder() const { return programFolder_; }
  QString userDataFolder() const { return userDataFolder_; }

  // --- what the user sees
  QWidget* loginWindow() { return client_->loginWindow(); }
  QWidget* chatWindow() { return client_->chatWindow(); }
  QWidget* roomsWindow() { return client_->shownRoomsWindow(); }  // the room list while it is shown, else nullptr
  QWidget* messageWindow(const QString& title);
  QString loginStatus();
  QString nickField();
  QString serverField();
  QStringList transcriptLines(QWidget* window) { return test::transcriptLines(window); }
  int listCount(QWidget* window, const QString& listName);
  QString listEntry(QWidget* window, const QString& listName, int index);  // from 1

  // --- the user's hands
  void retype(QWidget* window, const QString& boxName, const QString& text);
  void click(QWidget* window, const QString& buttonName) { clickButton(window, buttonName); }
  void doubleClickEntry(QWidget* window, const QString& listName, const QString& entry) {
    test::doubleClickEntry(window, listName, entry);
  }
  void pressShortcut(QWidget* window, int key, Qt::KeyboardModifiers modifiers) {
    test::pressShortcut(window, key, modifiers);
  }

  // --- whole steps, each waiting (with a time limit) until it is done; false
  // when it did not get there.
  // Types the nickname and this server's address and clicks Login.
  void clickLogin(const QString& nickname);
  // clickLogin, then waits for "Connected" with a new connection whose first
  // bytes are the Login packet; the received bytes are then cleared.
  bool logIn(const QString& nickname);
  // logIn, a room list with this room, a double-click on it; waits until the
  // chat window shows the room and the JoinRoom has arrived.
  bool logInAndJoin(const QString& nickname, const QString& room);
  bool waitForStatus(const QString& status, std::chrono::milliseconds timeout = kDefaultWait);
  // Until the transcript holds this line (a whole line).
  bool waitForLine(QWidget* window, const QString& line, std::chrono::milliseconds timeout = kDefaultWait);

 private:
  std::unique_ptr<QTemporaryDir> folder_;  // only when the program made its own folders
  QString programFolder_;
  QString userDataFolder_;
  QString address_;
  TestServer server_;
  std::optional<DesktopHarness> client_;  // made once the program folder exists
};

}  // namespace yarnek::test
