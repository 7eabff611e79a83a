#pragma once
// One whole client on its real Qt windows, wired as the program wires it (its
// own toolkit, QTcpSocket adapter and logic), and the user's hands on its
// widgets, found by their design names. Several can live in one process: the
// login, chat and room-list windows are this client's own.

#include "client/chat_client.h"
#include "ui/qt/qt_socket.h"
#include "ui/qt/qt_toolkit.h"
#include "test_server.h"
#include "transcript_runs.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace yarnek::qtui {

inline void PrintTo(const StyledRun& run, std::ostream* os) {
  *os << "{\"" << run.text.toStdString() << "\", " << (run.bold ? "bold" : "plain") << ", 0x" << std::hex
      << run.colour << std::dec << "}";
}

}  // namespace yarnek::qtui

namespace yarnek::test {

// Where the client keeps Log.dat and its user data: a test's own folders,
// never beside the test binary or in the user's home.
struct ClientFolders {
  QString program;
  QString userData;
};

class DesktopHarness {
 public:
  // Without folders, the toolkit's own are used.
  explicit DesktopHarness(const std::optional<ClientFolders>& folders,
                          const QString& defaultServer = QStringLiteral("127.0.0.1"),
                          std::chrono::milliseconds connectTimeout = qtui::QtSocket::kDefaultConnectTimeout,
                          std::optional<qtui::DeadConnectionTimes> deadConnection = qtui::DeadConnectionTimes{},
                          RetrySchedule retry = {});
  ~DesktopHarness();
  DesktopHarness(const DesktopHarness&) = delete;
  DesktopHarness& operator=(const DesktopHarness&) = delete;

  // Program start: the login window is shown, filled from Log.dat if any.
  void start();

  qtui::QtToolkit& toolkit() const { return toolkit_; }

  QWidget* loginWindow() const;
  QWidget* chatWindow() const;
  // The room list while it is open, shown or not; null when none is.
  QWidget* roomsWindow() const;
  // The room list while it is shown, unless it is gone or going (closed, joined).
  QWidget* shownRoomsWindow() const;
  // The conversation windows on the screen (those of every client in the
  // process: the toolkit keeps no list of them).
  static std::vector<QWidget*> messageWindows();

 private:
  qtui::QtSocket socket_;  // the toolkit closes it at the program's end: it lives longer
  mutable qtui::QtToolkit toolkit_;  // its windows are made by their first use, reading included
  std::unique_ptr<ChatClient> client_;
};

// A client packet as it goes on the wire: the header, then the given fields,
// every field followed by the separator, in Windows-1252.
QByteArray wire(std::initializer_list<QString> fields);
// The Login packet as the server receives it.
QByteArray loginPacketBytes(const QString& nickname);
// The JoinRoom packet as the server receives it.
QByteArray joinRoomPacketBytes(const QString& nickname, const QString& room);

// A window's widget by its design name; null when there is none.
template <class T = QWidget>
T* childNamed(QWidget* window, const QString& name) {
  return window == nullptr ? nullptr : window->findChild<T*>(name);
}

// --- reading what the user sees
// One line of a transcript: its runs, line break left out.
using StyledLine = std::vector<qtui::StyledRun>;
// A chat line as the writers write it: the nickname and ": " in bold, in its
// colour, then the text in black.
inline StyledLine chatLine(const QString& nickname, const QString& text, ui::Colour nicknameColour) {
  return {qtui::StyledRun{nickname + QStringLiteral(": "), true, nicknameColour},
          qtui::StyledRun{text, false, ui::Black}};
}
std::vector<StyledLine> transcriptStyledLines(QWidget* window);  // its txtChat; empty when it has none
QStringList transcriptLines(QWidget* window);                    // the same, as plain text
QStringList listEntries(QWidget* window, const QString& listName);

// --- the user's hands; a widget that is not there is a test failure
// Types key by key, each key carrying its character (any character, also
// those a keyboard layout would not have).
void typeCharacters(QWidget* box, const QString& text);
// Selects all the text of a one-line box (Ctrl+A), for what is typed next to
// replace it; the box, or null when the window has none by this name.
QLineEdit* selectAllIn(QWidget* window, const QString& boxName);
void clickButton(QWidget* window, const QString& buttonName);
// A person's double-click on the entry: the first press selects it.
void doubleClickItem(QListWidget& list, QListWidgetItem* item);
// Clicks the list entry with exactly this text, then double-clicks it.
void doubleClickEntry(QWidget* window, const QString& listName, const QString& entry);
// A shortcut pressed on the window, which must be active for it.
void pressShortcut(QWidget* window, int key, Qt::KeyboardModifiers modifiers);

// The server offers a room list holding this room (one user in it); once the
// client shows it, the user double-clicks the room. False when the list did
// not come within the time limit.
bool offerRoomAndDoubleClick(TestServer& server, const DesktopHarness& client, const QString& room);

}  // namespace yarnek::test
