#include "program_under_test.h"

#include "protocol/packets.h"
#include "protocol/windows1252.h"
#include "ui/windows.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace yarnek::test {
namespace {

const QString kLineBreak = QStringLiteral("\r\n");

template <class T = QWidget>
T* child(QWidget* window, const QString& name) {
  return window == nullptr ? nullptr : window->findChild<T*>(name);
}

QByteArray clientPacket(std::initializer_list<QString> fields) {
  QString packet = PacketHeader.toString();
  for (const QString& field : fields) {
    packet += field;
    packet += FieldSeparator;
  }
  return encodeWindows1252(packet);
}

}  // namespace

QByteArray loginPacketBytes(const QString& nickname) {
  return clientPacket({QStringLiteral("A8"), QStringLiteral("94"), QStringLiteral("03"), QStringLiteral("10&"),
                       windows1252RoundTrip(nickname)});
}

ProgramUnderTest::ProgramUnderTest(const QString& address, ProgramOptions options)
    : folder_(std::make_unique<QTemporaryDir>()),
      programFolder_(folder_->filePath(QStringLiteral("program"))),
      userDataFolder_(folder_->filePath(QStringLiteral("user-data"))),
      address_(address),
      server_(address),
      socket_(options.connectTimeout) {
  QDir().mkpath(programFolder_);
  if (options.listen && !server_.listen())
    ADD_FAILURE() << "cannot listen on " << address.toStdString() << ": " << server_.errorString().toStdString();
  qt_.setSocket(&socket_);
  qt_.setFolders(programFolder_, userDataFolder_);
  client_ = std::make_unique<ChatClient>(qt_, socket_, ClientSettings{QStringLiteral("127.0.0.1")});
}

ProgramUnderTest::ProgramUnderTest(const QString& address, const QString& programFolder,
                                   const QString& userDataFolder)
    : programFolder_(programFolder), userDataFolder_(userDataFolder), address_(address), server_(address) {
  qt_.setSocket(&socket_);
  qt_.setFolders(programFolder_, userDataFolder_);
  client_ = std::make_unique<ChatClient>(qt_, socket_, ClientSettings{QStringLiteral("127.0.0.1")});
}

ProgramUnderTest::~ProgramUnderTest() {
  // In the program's order: the logic goes before the windows and the socket.
  client_.reset();
}

void ProgramUnderTest::start() { client_->start(); }

void ProgramUnderTest::closeLoginWindow() {
  if (QWidget* login = loginWindow()) login->close();
}

QWidget* ProgramUnderTest::loginWindow() { return dynamic_cast<QWidget*>(&qt_.loginWindow()); }

QWidget* ProgramUnderTest::chatWindow() { return dynamic_cast<QWidget*>(&qt_.chatWindow()); }

QWidget* ProgramUnderTest::roomsWindow() {
  auto* rooms = dynamic_cast<QWidget*>(qt_.roomsWindow());
  return rooms && rooms->isVisible() ? rooms : nullptr;
}

QWidget* ProgramUnderTest::messageWindow(const QString& title) {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QLatin1String("frmMessage") && widget->isVisible() &&
        dynamic_cast<ui::Window*>(widget)->caption() == title)
      return widget;
  return nullptr;
}

QString ProgramUnderTest::loginStatus() { return qt_.loginWindow().stat().panelText(1); }

QString ProgramUnderTest::nickField() { return qt_.loginWindow().txtNick().text(); }

QString ProgramUnderTest::serverField() { return qt_.loginWindow().txtServer().text(); }

QStringList ProgramUnderTest::transcriptLines(QWidget* window) {
  ui::RichTextBox* transcript = nullptr;
  if (auto* chat = dynamic_cast<ui::ChatView*>(window)) transcript = &chat->txtChat();
  if (auto* message = dynamic_cast<ui::MessageView*>(window)) transcript = &message->txtChat();
  if (transcript == nullptr) return {};
  QStringList lines = transcript->text().split(kLineBreak);
  // Every line ends with a line break: the piece after the last one is no line.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

int ProgramUnderTest::listCount(QWidget* window, const QString& listName) {
  auto* list = child<QListWidget>(window, listName);
  return list ? list->count() : -1;
}

QString ProgramUnderTest::listEntry(QWidget* window, const QString& listName, int index) {
  auto* list = child<QListWidget>(window, listName);
  return list && index >= 1 && index <= list->count() ? list->item(index - 1)->text() : QString();
}

void ProgramUnderTest::retype(QWidget* window, const QString& boxName, const QString& text) {
  auto* box = child<QLineEdit>(window, boxName);
  if (box == nullptr) {
    ADD_FAILURE() << "no text box " << boxName.toStdString();
    return;
  }
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box, Qt::Key_Delete);
  for (QChar character : text) {
    const Qt::Key key = character.unicode() < 0x80 ? Qt::Key(character.toUpper().unicode()) : Qt::Key_unknown;
    QTest::sendKeyEvent(QTest::Click, box, key, QString(character), Qt::NoModifier);
  }
}

void ProgramUnderTest::click(QWidget* window, const QString& buttonName) {
  auto* button = child<QPushButton>(window, buttonName);
  if (button == nullptr) {
    ADD_FAILURE() << "no button " << buttonName.toStdString();
    return;
  }
  QTest::mouseClick(button, Qt::LeftButton);
}

void ProgramUnderTest::doubleClickEntry(QWidget* window, const QString& listName, const QString& entry) {
  auto* list = child<QListWidget>(window, listName);
  const QList<QListWidgetItem*> found = list ? list->findItems(entry, Qt::MatchExactly) : QList<QListWidgetItem*>();
  if (found.isEmpty()) {
    ADD_FAILURE() << "no entry " << entry.toStdString() << " in " << listName.toStdString();
    return;
  }
  const QPoint at = list->visualItemRect(found.first()).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

void ProgramUnderTest::pressShortcut(QWidget* window, int key, Qt::KeyboardModifiers modifiers) {
  window->activateWindow();
  if (!QTest::qWaitForWindowActive(window)) ADD_FAILURE() << "the window did not become active";
  QTest::keyClick(window, Qt::Key(key), modifiers);
}

void ProgramUnderTest::clickLogin(const QString& nickname) {
  QWidget* login = loginWindow();
  retype(login, QStringLiteral("txtNick"), nickname);
  retype(login, QStringLiteral("txtServer"), address_);
  click(login, QStringLiteral("cmdLogin"));
}

bool ProgramUnderTest::logIn(const QString& nickname) {
  const int connectionsBefore = server_.connectionCount();
  clickLogin(nickname);
  const QByteArray expected = loginPacketBytes(nickname);
  const bool done = server_.waitForConnections(connectionsBefore + 1) &&
                    server_.waitForBytes(expected.size()) && server_.received() == expected &&
                    waitForStatus(QStringLiteral("Connected"));
  server_.clearReceived();
  return done;
}

bool ProgramUnderTest::logInAndJoin(const QString& nickname, const QString& room) {
  if (!logIn(nickname)) return false;
  const QString entry = room + QStringLiteral(" (1)");
  if (!server_.sendRoomList({entry}) || !waitUntil([&] { return roomsWindow() != nullptr; })) return false;
  doubleClickEntry(roomsWindow(), QStringLiteral("lstRooms"), entry);
  const QByteArray join = clientPacket({QStringLiteral("G3"), QStringLiteral("85"), QStringLiteral("17"),
                                        QStringLiteral("71"), nickname, QStringLiteral("55"), room});
  const bool done = server_.waitForBytes(join.size()) && server_.received() == join &&
                    waitUntil([&] { return chatWindow()->isVisible(); }) &&
                    chatWindow()->windowTitle() == QStringLiteral("Chat Room -- ") + room;
  server_.clearReceived();
  return done;
}

bool ProgramUnderTest::waitForStatus(const QString& status, std::chrono::milliseconds timeout) {
  return waitUntil([&] { return loginStatus() == status; }, timeout);
}

bool ProgramUnderTest::waitForLine(QWidget* window, const QString& line, std::chrono::milliseconds timeout) {
  return waitUntil([&] { return transcriptLines(window).contains(line); }, timeout);
}

}  // namespace yarnek::test
