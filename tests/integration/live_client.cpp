#include "live_client.h"

#include "protocol/packets.h"
#include "ui/controls.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

namespace yarnek::test {
namespace {

// The same tests run at once on the offscreen platform, on X11 and on
// Wayland; each run gives its own second octet in YARNEK_LOOPBACK_NET, so
// one run's client never reaches another run's server on the same address.
QString onThisRunsNetwork(const QString& address) {
  bool given = false;
  const int net = qEnvironmentVariableIntValue("YARNEK_LOOPBACK_NET", &given);
  QStringList octets = address.split(u'.');
  if (!given || octets.size() != 4 || octets[0] != QLatin1String("127")) return address;
  octets[1] = QString::number(net);
  return octets.join(u'.');
}

}  // namespace

LiveClient::LiveClient(const QString& address, bool listen, RetrySchedule retry)
    : address_(onThisRunsNetwork(address)),
      server_(address_),
      client_(ClientFolders{folder_.path(), folder_.path() + QStringLiteral("/user-data")}, QStringLiteral("127.0.0.1"),
              qtui::QtSocket::kDefaultConnectTimeout, qtui::DeadConnectionTimes{}, retry) {
  if (listen && !server_.listen()) ADD_FAILURE() << "cannot listen on " << address_.toStdString() << ": "
                                                  << server_.errorString().toStdString();
}

LiveClient::~LiveClient() = default;

QWidget* LiveClient::messageWindow(const QString& title) const {
  for (QWidget* widget : messageWindows())
    if (dynamic_cast<ui::Window*>(widget)->caption() == title) return widget;
  return nullptr;
}

QString LiveClient::loginStatus() const { return messageStatus(loginWindow()); }

QString LiveClient::messageStatus(QWidget* messageWindow) const {
  auto* status = dynamic_cast<ui::StatusBar*>(childNamed(messageWindow, QStringLiteral("Stat")));
  // The marker text makes a comparison fail with a readable value when the bar is missing.
  return status ? status->panelText(1) : QStringLiteral("<no status bar>");
}

QString LiveClient::composeText(QWidget* window) const {
  auto* box = dynamic_cast<ui::RichTextBox*>(childNamed(window, QStringLiteral("txtSend")));
  return box ? box->text() : QStringLiteral("<no compose box>");
}

bool LiveClient::sendEnabled(QWidget* window) const {
  auto* button = childNamed<QPushButton>(window, QStringLiteral("cmdSend"));
  return button && button->isEnabled();
}

void LiveClient::retype(QWidget* window, const QString& boxName, const QString& text) {
  QLineEdit* box = selectAllIn(window, boxName);
  if (box == nullptr) return;
  // Typing replaces the selected text, but an empty text types nothing, so the selection is
  // removed with the Delete key.
  if (text.isEmpty())
    QTest::keyClick(box, Qt::Key_Delete);
  else
    typeCharacters(box, text);
}

void LiveClient::type(QWidget* window, const QString& boxName, const QString& text) {
  QWidget* box = childNamed(window, boxName);
  if (box == nullptr) {
    ADD_FAILURE() << "no box " << boxName.toStdString();
    return;
  }
  typeCharacters(box, text);
}

void LiveClient::pressKey(QWidget* window, const QString& widgetName, int key, Qt::KeyboardModifiers modifiers) {
  QWidget* widget = childNamed(window, widgetName);
  if (widget == nullptr) {
    ADD_FAILURE() << "no widget " << widgetName.toStdString();
    return;
  }
  QTest::keyClick(widget, Qt::Key(key), modifiers);
}

QAction* LiveClient::menuAction(const QString& actionName) const {
  return chatWindow()->findChild<QAction*>(actionName);
}

bool LiveClient::logIn(const QString& nickname) {
  QWidget* login = loginWindow();
  retype(login, QStringLiteral("txtNick"), nickname);
  retype(login, QStringLiteral("txtServer"), address_);
  // Read before the click because earlier logins count too: with one connection already made, this
  // login waits for the second.
  const int connectionsBefore = server_.connectionCount();
  click(login, QStringLiteral("cmdLogin"));
  const bool done = server_.waitForConnections(connectionsBefore + 1) &&
                    waitForReceived(loginPacketBytes(nickname)) &&
                    waitUntil([&] { return loginStatus() == QLatin1String("Connected"); });
  server_.clearReceived();
  return done;
}

bool LiveClient::logInAndJoin(const QString& nickname, const QString& room) {
  if (!logIn(nickname) || !offerRoomAndDoubleClick(server_, client_, room)) return false;
  const bool done = waitForReceived(joinRoomPacketBytes(nickname, room)) && chatWindow()->isVisible() &&
                    chatWindow()->windowTitle() == QStringLiteral("Chat Room -- ") + room;
  server_.clearReceived();
  return done;
}

bool LiveClient::waitUntilDeliveredUnread() {
  const QDeadlineTimer deadline(kDefaultWait);
  for (int connection = 0; connection < server_.connectionCount(); ++connection) {
    while (server_.isConnected(connection) && !server_.delivered(connection)) {
      if (deadline.hasExpired()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return true;
}

bool LiveClient::waitForReceived(const QByteArray& expected) {
  // Waits for the length alone, so wrong bytes of sufficient length fail without using up the time
  // limit. An empty `expected` does not wait for bytes at all.
  waitUntil([&] { return server_.received().size() >= expected.size(); });
  return server_.received() == expected;
}

}  // namespace yarnek::test
