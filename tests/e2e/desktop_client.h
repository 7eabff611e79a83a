#pragma once
// One whole client in this process, wired as yarnek-chat wires it (its own
// toolkit, socket and logic), driven the way a person drives it: typing into
// its fields, clicking its buttons, double-clicking list entries, pressing
// Enter and the menu shortcuts. Several can run side by side in one process.
//
// A conversation window is found by its title, the peer's nickname in lower
// case: clients in one process must log in with different nicknames.

#include "desktop_harness.h"

#include <QKeySequence>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

class QListWidget;
class QWidget;

namespace yarnek::e2e {

inline constexpr std::chrono::milliseconds kStepWait{8000};

class DesktopClient {
 public:
  // Shows the login window, as the program does at start. Without folders,
  // the toolkit's own are used.
  explicit DesktopClient(const QString& defaultServer = QStringLiteral("127.0.0.1"),
                         const std::optional<test::ClientFolders>& folders = std::nullopt);
  ~DesktopClient();
  DesktopClient(const DesktopClient&) = delete;
  DesktopClient& operator=(const DesktopClient&) = delete;

  // The windows. The room list and conversation windows come and go: null
  // when none is open.
  QWidget& loginWindow();
  QWidget& chatWindow();
  QWidget* roomsWindow();
  QWidget* conversationWith(const QString& peer) const;

  // What the user sees.
  QString status();                        // the login window's status text
  QString chatTitle();                     // the room chat window's title
  QString chatTranscript();                // the room transcript, lines joined by CR LF
  QStringList users();                     // the room's user list
  QStringList rooms();                     // the room list's entries; empty when it is not open
  static QString transcriptOf(QWidget& window);     // a window's txtChat
  static QString statusOf(QWidget& conversation);   // a conversation window's status text

  // What the user does. Each returns once the program has handled the input
  // (a click on Login returns after its one-second pause).
  void fillLogin(const QString& nickname, const QString& server);
  void clickConnectToYarnek();
  void clickLogin();
  void doubleClickRoom(const QString& room);  // the entry named room, whatever its user count
  void doubleClickUser(const QString& nickname);
  void typeInto(QWidget& window, const QString& text);  // into the window's txtSend
  void pressEnter(QWidget& window);                     // in the window's txtSend
  void pressShortcut(QWidget& window, const QKeySequence& keys);

  // A step and the bounded wait for its outcome; false when it did not come.
  bool logIn(const QString& nickname, const QString& server);  // until the room list is shown, filled
  bool joinRoom(const QString& room);                          // until the room chat window is shown
  void say(const QString& text);                               // type and Enter in the room chat
  QWidget* openConversation(const QString& nickname);          // double-click in the user list
  void sayPrivately(QWidget& conversation, const QString& text);

 private:
  QListWidget& list(QWidget& window, const char* name);
  void doubleClickEntry(QListWidget& list, const QString& text, bool roomEntry);

  test::DesktopHarness client_;
};

}  // namespace yarnek::e2e
