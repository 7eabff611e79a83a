#include "desktop_harness.h"

#include "protocol/packets.h"
#include "protocol/windows1252.h"
#include "ui/qt/transcript/transcript_view.h"
#include "active_window.h"
#include "wait_until.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace yarnek::test {
namespace {

const QString kLineBreak = QStringLiteral("\r\n");

// Casts across from the interface to the widget behind it. A null window gives null, so
// roomsWindow() can pass on a list that is not open.
QWidget* widgetOf(ui::Window* window) { return dynamic_cast<QWidget*>(window); }

}  // namespace

DesktopHarness::DesktopHarness(const std::optional<ClientFolders>& folders, const QString& defaultServer,
                               std::chrono::milliseconds connectTimeout,
                               std::optional<qtui::DeadConnectionTimes> deadConnection, RetrySchedule retry)
    : socket_(connectTimeout, deadConnection) {
  toolkit_.setSocket(&socket_);
  if (folders) toolkit_.setFolders(folders->program, folders->userData);
  client_ = std::make_unique<ChatClient>(toolkit_, socket_,
                                         ClientSettings{.defaultServer = defaultServer, .retry = retry});
}

DesktopHarness::~DesktopHarness() {
  // In the program's order: the logic goes before the windows and the socket.
  client_.reset();
}

void DesktopHarness::start() { client_->start(); }

QWidget* DesktopHarness::loginWindow() const { return widgetOf(&toolkit_.loginWindow()); }

QWidget* DesktopHarness::chatWindow() const { return widgetOf(&toolkit_.chatWindow()); }

QWidget* DesktopHarness::roomsWindow() const { return widgetOf(toolkit_.roomsWindow()); }

// The pointer is looked up again on each call; a room list that exists but is hidden counts as
// null here.
QWidget* DesktopHarness::shownRoomsWindow() const {
  QWidget* rooms = roomsWindow();
  return rooms && rooms->isVisible() ? rooms : nullptr;
}

std::vector<QWidget*> DesktopHarness::messageWindows() {
  std::vector<QWidget*> windows;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QLatin1String("frmMessage") && widget->isVisible()) windows.push_back(widget);
  return windows;
}

// Nothing is put between the header and the first field. The text is encoded once, as a whole, at
// the end.
QByteArray wire(std::initializer_list<QString> fields) {
  QString packet = PacketHeader.toString();
  for (const QString& field : fields) {
    packet += field;
    packet += FieldSeparator;
  }
  return encodeWindows1252(packet);
}

QByteArray loginPacketBytes(const QString& nickname) {
  return wire({QStringLiteral("A8"), QStringLiteral("94"), QStringLiteral("03"), QStringLiteral("10&"),
               windows1252RoundTrip(nickname)});
}

QByteArray joinRoomPacketBytes(const QString& nickname, const QString& room) {
  return wire({QStringLiteral("G3"), QStringLiteral("85"), QStringLiteral("17"), QStringLiteral("71"), nickname,
               QStringLiteral("55"), room});
}

// Regroups runs into lines: a run may span several lines, and a line may collect several runs.
// Runs "Ann: " and "hi\r\nBob" give the lines {"Ann: ", "hi"} and {"Bob"}. A line break is looked
// for inside one run at a time.
std::vector<StyledLine> transcriptStyledLines(QWidget* window) {
  const auto* transcript = dynamic_cast<const qtui::TranscriptView*>(childNamed(window, QStringLiteral("txtChat")));
  if (transcript == nullptr) return {};
  // Starts with one open line, so lines.back() is valid from the first run on; an empty transcript
  // drops it again at the end.
  std::vector<StyledLine> lines(1);
  for (const qtui::StyledRun& run : qtui::styledRunsOf(transcript->lines())) {
    qsizetype from = 0;
    // For "hi\r\n" the first pass finds the break at 2, stores "hi" and opens a new line at 4; the
    // second finds no break and nothing left to store. Empty pieces are not stored, so a blank
    // line stays in the result as a line without runs.
    for (;;) {
      const qsizetype lineBreak = run.text.indexOf(kLineBreak, from);
      const qsizetype end = lineBreak < 0 ? run.text.size() : lineBreak;
      if (end > from) lines.back().push_back({run.text.sliced(from, end - from), run.bold, run.colour});
      if (lineBreak < 0) break;
      lines.emplace_back();
      from = lineBreak + kLineBreak.size();
    }
  }
  // Every line ends with a line break: the piece after the last one is no line.
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

QStringList transcriptLines(QWidget* window) {
  QStringList lines;
  for (const StyledLine& line : transcriptStyledLines(window)) {
    QString text;
    for (const qtui::StyledRun& run : line) text += run.text;
    lines << text;
  }
  return lines;
}

// A missing list gives the same empty result as a list without entries, and records no failure.
QStringList listEntries(QWidget* window, const QString& listName) {
  QStringList entries;
  if (auto* list = childNamed<QListWidget>(window, listName))
    for (int i = 0; i < list->count(); ++i) entries << list->item(i)->text();
  return entries;
}

void typeCharacters(QWidget* box, const QString& text) {
  for (QChar character : text) {
    // Qt's key codes for ASCII letters are those of the capitals: 'a' (0x61) becomes 0x41,
    // Qt::Key_A. A character such as 'é' has Key_unknown and reaches the box through the event's
    // text alone.
    const Qt::Key key = character.unicode() < 0x80 ? Qt::Key(character.toUpper().unicode()) : Qt::Key_unknown;
    QTest::sendKeyEvent(QTest::Click, box, key, QString(character), Qt::NoModifier);
  }
}

// ADD_FAILURE records the failure but does not end the test, so the caller must still check for
// null.
QLineEdit* selectAllIn(QWidget* window, const QString& boxName) {
  auto* box = childNamed<QLineEdit>(window, boxName);
  if (box == nullptr) {
    ADD_FAILURE() << "no text box " << boxName.toStdString();
    return nullptr;
  }
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  return box;
}

void clickButton(QWidget* window, const QString& buttonName) {
  auto* button = childNamed<QPushButton>(window, buttonName);
  if (button == nullptr) {
    ADD_FAILURE() << "no button " << buttonName.toStdString();
    return;
  }
  QTest::mouseClick(button, Qt::LeftButton);
}

// Item rectangles are in the viewport's coordinates, and the viewport is what receives the mouse,
// so both clicks go there and not to the list itself.
void doubleClickItem(QListWidget& list, QListWidgetItem* item) {
  const QPoint at = list.visualItemRect(item).center();
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
}

void doubleClickEntry(QWidget* window, const QString& listName, const QString& entry) {
  auto* list = childNamed<QListWidget>(window, listName);
  // A missing list is treated as no match, so the check below covers both cases and list is not
  // null after it. Of several equal entries the first is used.
  const QList<QListWidgetItem*> found = list ? list->findItems(entry, Qt::MatchExactly) : QList<QListWidgetItem*>();
  if (found.isEmpty()) {
    ADD_FAILURE() << "no entry " << entry.toStdString() << " in " << listName.toStdString();
    return;
  }
  doubleClickItem(*list, found.first());
}

void pressShortcut(QWidget* window, int key, Qt::KeyboardModifiers modifiers) {
  window->activateWindow();
  if (!waitForActiveWindow(window)) ADD_FAILURE() << "the window did not become active";
  QTest::keyClick(window, Qt::Key(key), modifiers);
}

// True means that the list was sent and a room window was shown; an entry missing from it is
// reported by doubleClickEntry as a test failure.
bool offerRoomAndDoubleClick(TestServer& server, const DesktopHarness& client, const QString& room) {
  const QString entry = room + QStringLiteral(" (1)");
  if (!server.sendRoomList({entry}) || !waitUntil([&] { return client.shownRoomsWindow() != nullptr; })) return false;
  doubleClickEntry(client.shownRoomsWindow(), QStringLiteral("lstRooms"), entry);
  return true;
}

}  // namespace yarnek::test
