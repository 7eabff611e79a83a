// The socket adapter against a loopback QTcpServer: Windows-1252 on the
// wire, and every failure reported later from the event loop.

#include "ui/qt/dead_connection_watch.h"
#include "ui/qt/qt_socket.h"

#include "qt_printers.h"
#include "wait_until.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace yarnek::qtui {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::waitUntil;

// Notes the name of each event in order. An event raised while insideACall is set is also counted,
// which is how the tests tell a report made from within a call from one made later by the event
// loop.
struct Recorder : ui::SocketEvents {
  QStringList calls;
  QList<int> errorNumbers;
  bool insideACall = false;  // set by the test around its own calls into the socket
  int raisedInsideACall = 0;
  // Runs inside dataArrived, after the event has been noted, so a test can read from the socket or
  // let events run while the handler is still active.
  std::function<void()> onData;

  void note(const QString& call) {
    calls << call;
    if (insideACall) ++raisedInsideACall;
  }
  void connected() override { note(QStringLiteral("connected")); }
  void dataArrived() override {
    note(QStringLiteral("dataArrived"));
    if (onData) onData();
  }
  void errorOccurred(int number, const QString&) override {
    note(QStringLiteral("errorOccurred"));
    errorNumbers << number;
  }
};

class SocketTest : public ::testing::Test {
 protected:
  SocketTest() {
    socket.setEvents(&events);
    // No port is given, so the system picks a free one and port() has to ask the server for it.
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
  }

  QString port() const { return QString::number(server.serverPort()); }

  void connect(const QString& host, const QString& portText) {
    // The flag is up only for the length of the call. Events that the loop delivers afterwards are
    // not counted.
    events.insideACall = true;
    socket.connectToServer(host, portText);
    events.insideACall = false;
  }

  // Connects and returns the server's end of the connection.
  QTcpSocket* connectToServer() {
    connect(QStringLiteral("127.0.0.1"), port());
    // The two ends learn of the connection separately, so both are waited for. If the wait runs
    // out, the result may be null, which is why the callers check it. The server owns the returned
    // socket.
    EXPECT_TRUE(waitUntil([&] { return events.calls.contains(QStringLiteral("connected")) && server.hasPendingConnections(); }));
    return server.nextPendingConnection();
  }

  // Members are destroyed in reverse order, so the socket goes before the recorder it reports to.
  QTcpServer server;
  Recorder events;
  QtSocket socket;
};

TEST_F(SocketTest, TextGoesOutAndComesInAsWindows1252) {
  QTcpSocket* peer = connectToServer();
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(socket.state(), 7);

  socket.sendData(QStringLiteral("CHT\u00a5\u20ac30\u00a5\u20ac\u00e9\u0416"));
  QByteArray received;
  EXPECT_TRUE(waitUntil([&] {
    received += peer->readAll();
    return received.size() >= 10;
  }));
  // The Cyrillic letter has no Windows-1252 byte and goes out as a question mark. The literal is
  // split after \x80 so that the digits 30 are not taken into the escape.
  EXPECT_EQ(received, QByteArray("CHT\xA5\x80" "30\xA5\x80\xE9?"));

  peer->write(QByteArray("\xA5\x80\xE9\x80\x81"));
  ASSERT_TRUE(waitUntil([&] { return events.calls.contains(QStringLiteral("dataArrived")); }));
  // Byte 81 is undefined in Windows-1252 and comes in as U+0081, so it is not lost. The 80 after
  // E9 is an ordinary euro sign.
  EXPECT_EQ(socket.getData(), QStringLiteral("\u00a5\u20ac\u00e9\u20ac\u0081"));
  EXPECT_EQ(events.raisedInsideACall, 0);
}

TEST_F(SocketTest, DataArrivingWhileTheHandlerRunsIsRaisedAgain) {
  QTcpSocket* peer = connectToServer();
  ASSERT_NE(peer, nullptr);
  QStringList taken;
  events.onData = [&] {
    taken << socket.getData();
    if (taken.size() == 1) {
      peer->write("second");
      // The handler lets events run, as a send does, while the bytes come in.
      EXPECT_TRUE(waitUntil([&] {
        return peer->bytesToWrite() == 0 && unacknowledgedInKernel(int(peer->socketDescriptor())) == 0;
      }));
      pumpEvents(100ms);
    }
  };
  peer->write("first");
  EXPECT_TRUE(waitUntil([&] { return taken.join(QString()) == QStringLiteral("firstsecond"); }, 2000ms))
      << taken.join(u'|').toStdString();
}

TEST_F(SocketTest, ConnectFailuresAreReportedLaterNeverInsideTheCall) {
  // Read before the close, because a server that is not listening reports port 0. Nothing listens
  // there afterwards, so the first row is refused.
  const quint16 closedPort = server.serverPort();
  server.close();
  struct Case {
    QString host;
    QString port;
  };
  const Case cases[] = {
      {QStringLiteral("127.0.0.1"), QString::number(closedPort)},  // refused
      {QString(), QStringLiteral("5106")},
      {QStringLiteral("   "), QStringLiteral("5106")},
      {QStringLiteral("127.0.0.1"), QStringLiteral("no port")},
      {QStringLiteral("256.1.2.3.4"), QStringLiteral("5106")},
  };
  for (const Case& c : cases) {
    events.calls.clear();
    connect(c.host, c.port);
    EXPECT_TRUE(waitUntil([&] { return !events.calls.isEmpty(); }, 10s)) << c.host.toStdString();
    // The whole list is compared, so a second error or a stray "connected" also fails.
    EXPECT_EQ(events.calls, QStringList{"errorOccurred"}) << c.host.toStdString();
    EXPECT_NE(socket.state(), 7);
  }
  EXPECT_EQ(events.raisedInsideACall, 0);
  // The numbers are not cleared between rows, so the first one belongs to the refused connection.
  EXPECT_EQ(events.errorNumbers.first(), 10061);
}

TEST_F(SocketTest, APeerThatClosesIsAnError) {
  QTcpSocket* peer = connectToServer();
  ASSERT_NE(peer, nullptr);
  peer->close();
  EXPECT_TRUE(waitUntil([&] { return events.calls.contains(QStringLiteral("errorOccurred")); }));
  EXPECT_NE(socket.state(), 7);
  socket.sendData(QStringLiteral("dropped"));  // harmless once closed
}

TEST_F(SocketTest, CloseDropsWhateverTheOldConnectionWouldStillRaise) {
  connect(QString(), QStringLiteral("5106"));  // an error is on its way
  socket.close();
  connect(QStringLiteral("127.0.0.1"), port());  // so is a connect
  socket.close();
  // Both are over once the server sees the connect end and a call posted
  // after the error's has run.
  ASSERT_TRUE(waitUntil([&] { return server.hasPendingConnections(); }));
  QTcpSocket* peer = server.nextPendingConnection();
  EXPECT_TRUE(waitUntil([&] { return peer->state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_TRUE(test::letPendingEventsRun());
  EXPECT_EQ(events.calls, QStringList());
  EXPECT_EQ(socket.state(), 0);
  socket.close();  // harmless when closed
}

}  // namespace
}  // namespace yarnek::qtui
