// The login window on the real socket: status texts, the Login and
// ProbeReply bytes, connection errors, logging in again, and the program's end.
// Addresses 127.0.0.60 to 127.0.0.69, and 127.0.128.2 and 127.0.128.3.

#include "live_client.h"
#include "qt_printers.h"

#include "server/protocol/server_packets.h"

#include <QFile>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace yarnek::test {
namespace {

using namespace std::chrono_literals;

// A file that cannot be opened reads as a marker, so it cannot pass for an empty one.
QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The login pause lasts a second; this runs inside it.
void duringThePause(std::function<void()> action) { QTimer::singleShot(200ms, std::move(action)); }

// Follows the status text through one login, from "Offline" by way of "Connecting" to "Connected".
// The packet is compared with bytes written out by hand, not with the client's own packet builder,
// so a mistake in that builder cannot hide itself.
TEST(Login, ShowsConnectingThenConnectedAndSendsTheLoginPacket) {
  LiveClient app(QStringLiteral("127.0.0.60"));
  app.start();
  QWidget* login = app.loginWindow();
  ASSERT_TRUE(login->isVisible());
  EXPECT_EQ(app.loginStatus(), QStringLiteral("Offline"));

  app.retype(login, QStringLiteral("txtNick"), QStringLiteral("abc"));
  app.retype(login, QStringLiteral("txtServer"), app.address());
  QString statusInThePause;
  // Armed before the click, because "Connecting" has to be read while the click's handler is still
  // in its pause. If the timer did not fire before the click returned, the text would still be
  // empty at the check below.
  duringThePause([&] { statusInThePause = app.loginStatus(); });
  app.click(login, QStringLiteral("cmdLogin"));
  EXPECT_EQ(statusInThePause, QStringLiteral("Connecting"));

  ASSERT_TRUE(app.server().waitForConnections(1));
  // CHT¥€30¥€A8¥€94¥€03¥€10&¥€abc¥€
  const QByteArray loginPacket = QByteArray::fromHex(
      "43 48 54 A5 80 33 30 A5 80 41 38 A5 80 39 34 A5 80 30 33 A5 80 31 30 26 A5 80 61 62 63 A5 80");
  // Guards the hex text against a slip: 3 letters and a 2-byte separator make 5, four 2-character
  // fields with theirs 16, and the two 3-character fields 10, 31 in all.
  ASSERT_EQ(loginPacket.size(), 31);
  EXPECT_TRUE(app.waitForReceived(loginPacket)) << app.server().received().toHex(' ').toStdString();
  EXPECT_TRUE(waitUntil([&] { return app.loginStatus() == QLatin1String("Connected"); }))
      << app.loginStatus().toStdString();
}

// The rooms of a connection the next Login closed cannot be entered on it:
// their list goes once that Login fails. Nothing listens on 127.0.128.3.
TEST(Login, AFailedLoginClosesTheRoomListOfTheConnectionBefore) {
  LiveClient app(QStringLiteral("127.0.128.2"));
  app.start();
  ASSERT_TRUE(app.logIn(QStringLiteral("abc")));
  ASSERT_TRUE(app.server().sendRoomList({QStringLiteral("Lobby (3)")}));
  ASSERT_TRUE(waitUntil([&] { return app.roomsWindow() != nullptr; }));

  QWidget* login = app.loginWindow();
  app.retype(login, QStringLiteral("txtServer"), QStringLiteral("127.0.128.3"));
  app.click(login, QStringLiteral("cmdLogin"));
  ASSERT_TRUE(waitUntil([&] { return app.loginStatus() == QLatin1String("Connection Error"); }))
      << app.loginStatus().toStdString();
  EXPECT_EQ(app.roomsWindow(), nullptr);
  EXPECT_TRUE(login->isVisible());
}

TEST(Login, AnswersEveryProbeWithOneProbeReplyHoweverItArrives) {
  LiveClient app(QStringLiteral("127.0.0.61"));
  app.start();
  ASSERT_TRUE(app.logIn(QStringLiteral("abc")));
  // CHT¥€30¥€L5¥€01¥€95¥€17¥€: 25 bytes.
  const QByteArray reply =
      QByteArray::fromHex("43 48 54 A5 80 33 30 A5 80 4C 35 A5 80 30 31 A5 80 39 35 A5 80 31 37 A5 80");
  ASSERT_EQ(reply.size(), 25);

  const QString probe = server::MakeProbePacket();
  const struct {
    const char* how;
    std::function<bool(TestServer&)> send;
    int replies;
  } arrivals[] = {
      {"alone", [&](TestServer& s) { return s.sendProbe(); }, 1},
      {"two in one write", [&](TestServer& s) { return s.sendJoined({probe, probe}); }, 2},
      {"every byte apart", [&](TestServer& s) { return s.sendInPieces(probe, 1); }, 1},
  };
  for (const auto& arrival : arrivals) {
    SCOPED_TRACE(arrival.how);
    app.server().clearReceived();
    ASSERT_TRUE(arrival.send(app.server()));
    const QByteArray expected = reply.repeated(arrival.replies);
    EXPECT_TRUE(app.waitForReceived(expected)) << app.server().received().toHex(' ').toStdString();
    // A probe sent after them is answered next: no more replies were on their way.
    ASSERT_TRUE(app.server().sendProbe());
    EXPECT_TRUE(app.waitForReceived(expected + reply)) << app.server().received().toHex(' ').toStdString();
  }
}

// One way to lose a connection, with a loopback address of its own so that the cases do not share
// a server address.
struct ConnectionFault {
  const char* name;
  const char* address;
  // Brings the connection down: refuses the connect, or drops a connection
  // that was made. Returns false if the login did not get that far.
  std::function<bool(LiveClient&)> fail;
};

// GoogleTest finds this by its name and prints the case's name in messages where it would
// otherwise dump the struct's bytes.
void PrintTo(const ConnectionFault& fault, std::ostream* os) { *os << fault.name; }

class ConnectionErrors : public ::testing::TestWithParam<ConnectionFault> {};

TEST_P(ConnectionErrors, ShowConnectionErrorAndLoginConnectsAgain) {
  const ConnectionFault& fault = GetParam();
  // Starts without a listener so that a connect can be refused; the faults that need a connection
  // call listen() themselves.
  LiveClient app(QString::fromLatin1(fault.address), /*listen=*/false);
  app.start();
  ASSERT_TRUE(fault.fail(app));
  EXPECT_TRUE(waitUntil([&] { return app.loginStatus() == QLatin1String("Connection Error"); }))
      << app.loginStatus().toStdString();

  // Nothing else changed, and the user may simply log in again.
  EXPECT_TRUE(app.loginWindow()->isVisible());
  // The refused case has had no listener so far, and the login below needs one; a listener that is
  // still up is left alone.
  if (!app.server().isListening()) {
    ASSERT_TRUE(app.server().listen());
  }
  // Counted from here, since two of the faults have already logged in once and the refused one has
  // not.
  const int connections = app.server().connectionCount();
  EXPECT_TRUE(app.logIn(QStringLiteral("abc")));
  EXPECT_EQ(app.server().connectionCount(), connections + 1);
}

// The last argument makes each case's name the end of its test name, so the names must be unique
// and consist of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Login, ConnectionErrors,
    ::testing::Values(
        ConnectionFault{"NothingListening", "127.0.0.62",
                        [](LiveClient& app) {
                          app.retype(app.loginWindow(), QStringLiteral("txtServer"), app.address());
                          app.click(app.loginWindow(), QStringLiteral("cmdLogin"));
                          // A refused connect leaves no login to wait for, so the click is enough;
                          // the test itself waits for the error text.
                          return true;
                        }},
        ConnectionFault{"ServerClosesTheConnection", "127.0.0.63",
                        [](LiveClient& app) {
                          // The login has to reach "Connected" first, so that the later
                          // "Connection Error" can only come from the drop.
                          if (!app.server().listen() || !app.logIn(QStringLiteral("abc"))) return false;
                          app.server().close();
                          return true;
                        }},
        ConnectionFault{"ServerResetsTheConnection", "127.0.0.64",
                        [](LiveClient& app) {
                          if (!app.server().listen() || !app.logIn(QStringLiteral("abc"))) return false;
                          app.server().reset();
                          return true;
                        }}),
    [](const ::testing::TestParamInfo<ConnectionFault>& info) { return std::string(info.param.name); });

// Changes both fields during the pause to tell apart when each is read. A second connection proves
// that the address was read after the pause, and "Def" in its packet proves that the nickname was
// read at the click.
TEST(Login, ClickedAgainDropsTheOldConnectionAndLogsInWithTheNicknameOfTheClick) {
  LiveClient app(QStringLiteral("127.0.0.65"));
  app.start();
  ASSERT_TRUE(app.logIn(QStringLiteral("abc")));
  QWidget* login = app.loginWindow();

  // The nickname counts as it was at the click; the server address as it is
  // after the pause.
  app.retype(login, QStringLiteral("txtNick"), QStringLiteral("Def"));
  // Names under .invalid are reserved and never resolve, so a login that used the address as it
  // was at the click could not reach this server.
  app.retype(login, QStringLiteral("txtServer"), QStringLiteral("no-such-host.invalid"));
  duringThePause([&] {
    app.retype(login, QStringLiteral("txtNick"), QStringLiteral("Ghi"));
    app.retype(login, QStringLiteral("txtServer"), app.address());
  });
  app.click(login, QStringLiteral("cmdLogin"));

  EXPECT_TRUE(app.server().waitForDisconnect(0));
  ASSERT_TRUE(app.server().waitForConnections(2));
  // logIn cleared the first login's bytes, so the buffer must hold the second packet alone. It
  // carries "Def" although the box reads "Ghi" by now.
  EXPECT_TRUE(app.waitForReceived(wire({"A8", "94", "03", "10&", "Def"})))
      << app.server().received().toHex(' ').toStdString();
  EXPECT_TRUE(waitUntil([&] { return app.loginStatus() == QLatin1String("Connected"); }));
}

TEST(Login, ClosingTheLoginWindowSavesTheFieldsAndEndsTheProgramWithEveryWindow) {
  LiveClient app(QStringLiteral("127.0.0.66"));
  {
    QFile file(app.programFolder() + QStringLiteral("/Log.dat"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Nick=Remembered\r\nServ=chat.example\r\n");
  }
  app.start();
  QWidget* login = app.loginWindow();
  EXPECT_EQ(login->findChild<QWidget*>(QStringLiteral("txtNick"))->property("text").toString(),
            QStringLiteral("Remembered"));
  EXPECT_EQ(login->findChild<QWidget*>(QStringLiteral("txtServer"))->property("text").toString(),
            QStringLiteral("chat.example"));

  // A room list and a conversation are open when the user closes the login window.
  ASSERT_TRUE(app.logIn(QStringLiteral("Ann")));
  ASSERT_TRUE(app.server().sendRoomList({QStringLiteral("Lobby (1)")}));
  ASSERT_TRUE(app.server().sendPrivateMessage(QStringLiteral("bob"), QStringLiteral("hi")));
  ASSERT_TRUE(waitUntil([&] { return app.roomsWindow() && app.messageWindow(QStringLiteral("bob")); }));

  login->close();

  EXPECT_TRUE(app.toolkit().programEnded());
  EXPECT_FALSE(login->isVisible());
  EXPECT_EQ(app.roomsWindow(), nullptr);
  EXPECT_TRUE(app.messageWindows().empty());
  EXPECT_TRUE(app.server().waitForDisconnect());
  EXPECT_EQ(app.server().received(), QByteArray());  // no window's leaving ran
  EXPECT_EQ(readFile(app.programFolder() + QStringLiteral("/Log.dat")),
            QByteArray("Nick=Ann\r\nServ=") + app.address().toLatin1() + QByteArray("\r\n"));
}

}  // namespace
}  // namespace yarnek::test
