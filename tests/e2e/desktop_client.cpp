#include "desktop_client.h"

#include "ui/windows.h"
#include "wait_until.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace yarnek::e2e {
namespace {

// Finds a control by object name among the window's descendants. A missing name or a control of
// another type ends the whole run through qFatal, so callers get a reference and need no null
// check.
template <class W>
W& child(QWidget& window, const char* name) {
  W* found = window.findChild<W*>(QString::fromLatin1(name));
  if (!found) qFatal("%s has no control %s", qPrintable(window.objectName()), name);
  return *found;
}

QWidget& existing(QWidget* window) {
  if (!window) qFatal("a window of the toolkit is no widget");
  return *window;
}

// The rooms list "name (users)"; a locally created room has " (0)".
// Types text key by key, letting events run before each key as they do
// between a person's keystrokes (so the typing notice the first key sends
// goes out before the next key). A character without a key of its own on a US keyboard arrives as
// the keyboard layout or an input method sends it: a key event that carries
// the character as its text.
void typeText(QWidget* widget, const QString& text) {
  constexpr int kKeyDelayMs = 1;
  for (const QChar c : text) {
    // Printable ASCII, 0x20 to 0x7E, goes out as plain keys: 'a' is 0x61 and takes this branch,
    // while é, 0xE9, takes the other.
    if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
      QTest::keyClick(widget, char(c.unicode()), Qt::NoModifier, kKeyDelayMs);
    else
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier, kKeyDelayMs);
  }
}

// For the room "Lobby", the entries "Lobby" and "Lobby (3)" match but "Lobby 2 (0)" does not, as
// the prefix tested includes the opening bracket.
bool namesRoom(const QString& entry, const QString& room) {
  return entry == room || entry.startsWith(room + QStringLiteral(" ("));
}

}  // namespace

DesktopClient::DesktopClient(const QString& defaultServer, const std::optional<test::ClientFolders>& folders)
    : client_(folders, defaultServer) {
  client_.start();
}

DesktopClient::~DesktopClient() = default;

QWidget& DesktopClient::loginWindow() { return existing(client_.loginWindow()); }

QWidget& DesktopClient::chatWindow() { return existing(client_.chatWindow()); }

QWidget* DesktopClient::roomsWindow() { return client_.roomsWindow(); }

QWidget* DesktopClient::conversationWith(const QString& peer) const {
  const QString title = peer.toLower();
  // The harness lists these windows without being given a client, so the title alone decides which
  // one is returned.
  for (QWidget* window : test::DesktopHarness::messageWindows())
    if (window->windowTitle() == title) return window;
  return nullptr;
}

QString DesktopClient::status() { return client_.toolkit().loginWindow().stat().panelText(1); }

QString DesktopClient::chatTitle() { return client_.toolkit().chatWindow().caption(); }

QString DesktopClient::chatTranscript() { return client_.toolkit().chatWindow().txtChat().text(); }

QStringList DesktopClient::users() {
  QStringList names;
  const ui::TreeList& list = client_.toolkit().chatWindow().lstUsers();
  // The toolkit's lists count their items from 1.
  for (int i = 1; i <= list.count(); ++i) names.append(list.itemText(i));
  return names;
}

QStringList DesktopClient::rooms() {
  QStringList entries;
  ui::RoomsView* rooms = client_.toolkit().roomsWindow();
  if (!rooms) return entries;
  for (int i = 1; i <= rooms->lstRooms().count(); ++i) entries.append(rooms->lstRooms().itemText(i));
  return entries;
}

QString DesktopClient::transcriptOf(QWidget& window) {
  // The control is fetched as a plain QWidget, and dynamic_cast then checks that it is also the
  // toolkit's rich-text box.
  auto* box = dynamic_cast<ui::RichTextBox*>(&child<QWidget>(window, "txtChat"));
  if (!box) qFatal("txtChat is no rich-text box");
  return box->text();
}

QString DesktopClient::statusOf(QWidget& conversation) {
  auto* bar = dynamic_cast<ui::StatusBar*>(&child<QWidget>(conversation, "Stat"));
  if (!bar) qFatal("Stat is no status bar");
  return bar->panelText(1);
}

void DesktopClient::fillLogin(const QString& nickname, const QString& server) {
  for (const auto& [name, text] : {std::pair{"txtNick", nickname}, std::pair{"txtServer", server}}) {
    auto& field = child<QLineEdit>(loginWindow(), name);
    // Selecting all and pressing Backspace empties the field first; typed text would otherwise
    // join what is there.
    field.selectAll();
    QTest::keyClick(&field, Qt::Key_Backspace);
    typeText(&field, text);
  }
}

void DesktopClient::clickConnectToYarnek() { QTest::mouseClick(&child<QPushButton>(loginWindow(), "cyk"), Qt::LeftButton); }

void DesktopClient::clickLogin() { QTest::mouseClick(&child<QPushButton>(loginWindow(), "cmdLogin"), Qt::LeftButton); }

QListWidget& DesktopClient::list(QWidget& window, const char* name) { return child<QListWidget>(window, name); }

// Takes the first entry that matches, by namesRoom for rooms and by the whole text for users.
// Without a match nothing is clicked, and a step that waits for the outcome then times out.
void DesktopClient::doubleClickEntry(QListWidget& list, const QString& text, bool roomEntry) {
  for (int row = 0; row < list.count(); ++row) {
    QListWidgetItem* item = list.item(row);
    if (roomEntry ? namesRoom(item->text(), text) : item->text() == text) {
      list.scrollToItem(item);
      test::doubleClickItem(list, item);
      // The list is not touched after the double-click, which may have closed its window, as
      // joining a room does.
      return;
    }
  }
}

void DesktopClient::doubleClickRoom(const QString& room) {
  if (QWidget* rooms = roomsWindow()) doubleClickEntry(list(*rooms, "lstRooms"), room, true);
}

void DesktopClient::doubleClickUser(const QString& nickname) {
  doubleClickEntry(list(chatWindow(), "lstUsers"), nickname, false);
}

void DesktopClient::typeInto(QWidget& window, const QString& text) {
  typeText(&child<QWidget>(window, "txtSend"), text);
}

void DesktopClient::pressEnter(QWidget& window) { QTest::keyClick(&child<QWidget>(window, "txtSend"), Qt::Key_Return); }

void DesktopClient::pressShortcut(QWidget& window, const QKeySequence& keys) {
  // Window shortcuts reach only the active window.
  window.activateWindow();
  QApplication::setActiveWindow(&window);
  (void)QTest::qWaitForWindowActive(&window, 2000);
  // Keys go to the focused control, or to the window itself when nothing in it has focus.
  QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
  QTest::keySequence(target, keys);
}

bool DesktopClient::logIn(const QString& nickname, const QString& server) {
  fillLogin(nickname, server);
  clickLogin();
  return test::waitUntil(
      [this] {
        // Asked for on each poll, since the pointer is null until the list opens. The local name
        // hides the method rooms(), hence the this-> below.
        QWidget* rooms = roomsWindow();
        return rooms && rooms->isVisible() && !this->rooms().isEmpty();
      },
      kStepWait);
}

bool DesktopClient::joinRoom(const QString& room) {
  doubleClickRoom(room);
  const QString title = QStringLiteral("Chat Room -- ") + room;
  return test::waitUntil([&] { return chatTitle() == title && chatWindow().isVisible() && !roomsWindow(); },
                         kStepWait);
}

void DesktopClient::say(const QString& text) {
  typeInto(chatWindow(), text);
  pressEnter(chatWindow());
}

QWidget* DesktopClient::openConversation(const QString& nickname) {
  doubleClickUser(nickname);
  QWidget* window = nullptr;
  // The lambda stores each lookup in window, so after a timeout the caller gets null.
  test::waitUntil([&] { return (window = conversationWith(nickname)) != nullptr; }, kStepWait);
  return window;
}

void DesktopClient::sayPrivately(QWidget& conversation, const QString& text) {
  typeInto(conversation, text);
  pressEnter(conversation);
}

}  // namespace yarnek::e2e
