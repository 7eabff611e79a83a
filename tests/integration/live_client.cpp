#include "live_client.h"

#include "protocol/packets.h"
#include "protocol/windows1252.h"
#include "ui/controls.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <thread>

namespace yarnek::test {
namespace {

const QString kLineBreak = QStringLiteral("\r\n");

template <class T = QWidget>
T* child(QWidget* window, const QString& name) {
  if (window == nullptr) return nullptr;
  return window->findChild<T*>(name);
}

QWidget* widgetOf(ui::Window* window) { return dynamic_cast<QWidget*>(window); }

const qtui::StyledRunReader* transcriptOf(QWidget* window) {
  return dynamic_cast<const qtui::StyledRunReader*>(child(window, QStringLiteral("txtChat")));
}

}  // namespace

QByteArray wire(std::initializer_list<QString> fields) {
  QString packet = QStringLiteral("CHT") + FieldSeparator.toString() + QStringLiteral("30") + FieldSeparator.toString();
  for (const QString& field : fields) {
    packet += field;
    packet += FieldSeparator;
  }
  return encodeWindows1252(packet);
}

LiveClient::LiveClient(const QString& address, bool listen) : address_(address), server_(address) {
  if (listen && !server_.listen()) ADD_FAILURE() << "cannot listen on " << address.toStdString() << ": "
                                                  << server_.errorString().toStdString();
  qt_.setSocket(&socket_);
  // Log.dat is kept in the test's own folder, never beside the test binary or in the user's home.
  qt_.setFolders(folder_.path(), folder_.path() + QStringLiteral("/user-data"));
  client_ = std::make_unique<ChatClient>(qt_, socket_, ClientSettings{QStringLiteral("127.0.0.1")});
}

LiveClient::~LiveClient() {
  // In the program's order: the logic goes before the windows and the socket.
  client_.reset();
}

void LiveClient::start() { client_->start(); }

QWidget* LiveClient::loginWindow() const { return widgetOf(&qt_.loginWindow()); }

QWidget* LiveClient::chatWindow() const { return widgetOf(&qt_.chatWindow()); }

QWidget* LiveClient::roomsWindow() const {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QLatin1String("frmRooms") && widget->isVisible()) return widget;
  return nullptr;
}

std::vector<QWidget*> LiveClient::messageWindows() const {
  std::vector<QWidget*> windows;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QLatin1String("frmMessage") && widget->isVisible()) windows.push_back(widget);
  return windows;
}

QWidget* LiveClient::messageWindow(const QString& title) const {
  for (QWidget* widget : messageWindows())
    if (dynamic_cast<ui::Window*>(widget)->caption() == title) return widget;
  return nullptr;
}

QString LiveClient::loginStatus() const {
  auto* status = dynamic_cast<ui::StatusBar*>(child(loginWindow(), QStringLiteral("Stat")));
  return status ? status->panelText(1) : QStringLiteral("<no status bar>");
}

QString LiveClient::messageStatus(QWidget* messageWindow) const {
  auto* status = dynamic_cast<ui::StatusBar*>(child(messageWindow, QStringLiteral("Stat")));
  return status ? status->panelText(1) : QStringLiteral("<no status bar>");
}

QStringList LiveClient::listEntries(QWidget* window, const QString& listName) const {
  QStringList entries;
  if (auto* list = child<QListWidget>(window, listName))
    for (int i = 0; i < list->count(); ++i) entries << list->item(i)->text();
  return entries;
}

QString LiveClient::composeText(QWidget* window) const {
  auto* box = dynamic_cast<ui::RichTextBox*>(child(window, QStringLiteral("txtSend")));
  return box ? box->text() : QStringLiteral("<no compose box>");
}

bool LiveClient::sendEnabled(QWidget* window) const {
  auto* button = child<QPushButton>(window, QStringLiteral("cmdSend"));
  return button && button->isEnabled();
}

QStringList LiveClient::transcriptLines(QWidget* window) const {
  QStringList lines;
  for (const StyledLine& line : transcriptStyledLines(window)) {
    QString text;
    for (const qtui::StyledRun& run : line) text += run.text;
    lines << text;
  }
  return lines;
}

std::vector<StyledLine> LiveClient::transcriptStyledLines(QWidget* window) const {
  std::vector<StyledLine> lines(1);
  const qtui::StyledRunReader* transcript = transcriptOf(window);
  if (transcript == nullptr) return {};
  for (const qtui::StyledRun& run : transcript->styledRuns()) {
    qsizetype from = 0;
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

void LiveClient::retype(QWidget* window, const QString& boxName, const QString& text) {
  auto* box = child<QLineEdit>(window, boxName);
  if (box == nullptr) {
    ADD_FAILURE() << "no text box " << boxName.toStdString();
    return;
  }
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  if (text.isEmpty())
    QTest::keyClick(box, Qt::Key_Delete);
  else
    type(window, boxName, text);
}

void LiveClient::type(QWidget* window, const QString& boxName, const QString& text) {
  QWidget* box = child(window, boxName);
  if (box == nullptr) {
    ADD_FAILURE() << "no box " << boxName.toStdString();
    return;
  }
  for (QChar character : text) {
    const Qt::Key key =
        character.unicode() < 0x80 ? Qt::Key(character.toUpper().unicode()) : Qt::Key_unknown;
    QTest::sendKeyEvent(QTest::Click, box, key, QString(character), Qt::NoModifier);
  }
}

void LiveClient::pressKey(QWidget* window, const QString& widgetName, int key, Qt::KeyboardModifiers modifiers) {
  QWidget* widget = child(window, widgetName);
  if (widget == nullptr) {
    ADD_FAILURE() << "no widget " << widgetName.toStdString();
    return;
  }
  QTest::keyClick(widget, Qt::Key(key), modifiers);
}

void LiveClient::click(QWidget* window, const QString& buttonName) {
  auto* button = child<QPushButton>(window, buttonName);
  if (button == nullptr) {
    ADD_FAILURE() << "no button " << buttonName.toStdString();
    return;
  }
  QTest::mouseClick(button, Qt::LeftButton);
}

void LiveClient::doubleClickEntry(QWidget* window, const QString& listName, const QString& entry) {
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

QAction* LiveClient::menuAction(const QString& actionName) const {
  return chatWindow()->findChild<QAction*>(actionName);
}

void LiveClient::pressShortcut(QWidget* window, int key, Qt::KeyboardModifiers modifiers) {
  window->activateWindow();
  if (!QTest::qWaitForWindowActive(window)) ADD_FAILURE() << "the window did not become active";
  QTest::keyClick(window, Qt::Key(key), modifiers);
}

bool LiveClient::logIn(const QString& nickname) {
  QWidget* login = loginWindow();
  retype(login, QStringLiteral("txtNick"), nickname);
  retype(login, QStringLiteral("txtServer"), address_);
  const int connectionsBefore = server_.connectionCount();
  click(login, QStringLiteral("cmdLogin"));
  const QByteArray loginPacket = wire({QStringLiteral("A8"), QStringLiteral("94"), QStringLiteral("03"),
                                       QStringLiteral("10&"), windows1252RoundTrip(nickname)});
  const bool done = server_.waitForConnections(connectionsBefore + 1) && waitForReceived(loginPacket) &&
                    waitUntil([&] { return loginStatus() == QLatin1String("Connected"); });
  server_.clearReceived();
  return done;
}

bool LiveClient::logInAndJoin(const QString& nickname, const QString& room) {
  if (!logIn(nickname)) return false;
  const QString entry = room + QStringLiteral(" (1)");
  if (!server_.sendRoomList({entry}) || !waitUntil([&] { return roomsWindow() != nullptr; })) return false;
  doubleClickEntry(roomsWindow(), QStringLiteral("lstRooms"), entry);
  const QByteArray join = wire({QStringLiteral("G3"), QStringLiteral("85"), QStringLiteral("17"),
                                QStringLiteral("71"), nickname, QStringLiteral("55"), room});
  const bool done = waitForReceived(join) && chatWindow()->isVisible() &&
                    chatWindow()->windowTitle() == QStringLiteral("Chat Room -- ") + room;
  server_.clearReceived();
  return done;
}

bool LiveClient::waitUntilDeliveredUnread() {
  const auto unacknowledged = [](QTcpSocket* socket) {
    int bytes = 0;
    if (socket->bytesToWrite() > 0) return true;
    return ::ioctl(int(socket->socketDescriptor()), SIOCOUTQ, &bytes) != 0 || bytes > 0;
  };
  const QDeadlineTimer deadline(kDefaultWait);
  for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>()) {
    if (socket->state() != QAbstractSocket::ConnectedState) continue;
    while (unacknowledged(socket)) {
      if (deadline.hasExpired()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return true;
}

bool LiveClient::waitForReceived(const QByteArray& expected) {
  waitUntil([&] { return server_.received().size() >= expected.size(); });
  return server_.received() == expected;
}

}  // namespace yarnek::test
