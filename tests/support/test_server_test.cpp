// The scripted test server records exactly what arrives and sends exactly
// what it is told, cut as it is told.

#include "test_server.h"
#include "qt_printers.h"

#include "protocol/packets.h"
#include "protocol/windows1252.h"
#include "server/protocol/server_packets.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace yarnek::test {
namespace {

// A plain client that keeps every arrival apart.
struct RecordingClient {
  QTcpSocket socket;
  // One entry per readyRead, so bytes the socket delivers together share an entry and the list
  // shows where arrivals were split.
  QList<QByteArray> arrivals;

  RecordingClient() {
    // readAll empties the socket's buffer, so the next entry starts with new bytes only. The
    // lambda holds this object's address, so it must stay where it was built.
    QObject::connect(&socket, &QTcpSocket::readyRead, [this] { arrivals.append(socket.readAll()); });
  }
  bool connectTo(const TestServer& server) {
    socket.connectToHost(server.address(), server.port());
    // connectToHost returns at once; the wait runs the event loop, which the server on this thread
    // also needs. The client can be connected before the server has taken the connection, hence
    // the waitForConnections after it in the tests.
    return waitUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; });
  }
  QByteArray all() const { return arrivals.join(); }
};

class TestServerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.listen()) << server.errorString().toStdString(); }
  TestServer server{QStringLiteral("127.0.0.39"), 0};
};

TEST_F(TestServerTest, RecordsEveryByteExactlyPerConnection) {
  QByteArray everyByte;
  // From 128 up, char(b) may be negative but keeps its bit pattern, and the zero byte is kept
  // because QByteArray stores its length.
  for (int b = 0; b < 256; ++b) everyByte.append(char(b));

  RecordingClient first, second;
  ASSERT_TRUE(first.connectTo(server));
  ASSERT_TRUE(server.waitForConnections(1));
  first.socket.write(everyByte.first(100));
  first.socket.flush();
  // Waiting here puts bytes 0 to 99 on record before the other 156 are written, so the record has
  // to join at least two arrivals.
  ASSERT_TRUE(server.waitForBytes(100, 0));
  first.socket.write(everyByte.sliced(100));
  ASSERT_TRUE(server.waitForBytes(256, 0));

  // The second client connects only after the first is counted, which fixes the first as index 0.
  ASSERT_TRUE(second.connectTo(server));
  ASSERT_TRUE(server.waitForConnections(2));
  // The ë is one byte in Windows-1252 but two in UTF-8, so a wrong decoding would show in the
  // packet comparison.
  const QString login = MakeLoginPacket(QStringLiteral("Zoë"));
  // Without its last four characters this packet is unfinished, yet it is expected as the third
  // entry, exactly as far as it came.
  const QString cut = MakeRoomMessagePacket(QStringLiteral("Zoë"), QStringLiteral("hi"), QStringLiteral("Lobby")).chopped(4);
  second.socket.write(encodeWindows1252(login + MakeProbeReply() + cut));
  ASSERT_TRUE(server.waitForPackets(3));

  EXPECT_EQ(server.received(0), everyByte);
  EXPECT_EQ(server.receivedText(0), decodeWindows1252(everyByte));
  EXPECT_EQ(server.receivedPackets(), (QStringList{login, MakeProbeReply(), cut}));
  EXPECT_EQ(server.connectionCount(), 2);
}

struct PieceCase {
  const char* name;
  std::function<bool(TestServer&, const QString& a, const QString& b)> send;
  std::function<QList<QByteArray>(const QByteArray& a, const QByteArray& b)> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in PieceCase's namespace;
// failures then print the case's name.
void PrintTo(const PieceCase& piece, std::ostream* out) { *out << piece.name; }

class TestServerPieces : public TestServerTest, public ::testing::WithParamInterface<PieceCase> {};

TEST_P(TestServerPieces, ArriveAsScripted) {
  RecordingClient client;
  ASSERT_TRUE(client.connectTo(server));
  ASSERT_TRUE(server.waitForConnections(1));

  const QString a = server::MakeRoomListPacket(QStringLiteral("Lobby (1)/"));
  const QString b = server::MakeProbePacket();
  const QByteArray aBytes = encodeWindows1252(a), bBytes = encodeWindows1252(b);
  ASSERT_TRUE(GetParam().send(server, a, b));
  const QList<QByteArray> expected = GetParam().expected(aBytes, bBytes);
  ASSERT_TRUE(waitUntil([&] { return client.all().size() >= expected.join().size(); }));
  // A packet sent after them arrives alone, right after them: nothing more was on its way.
  ASSERT_TRUE(server.send(b));
  ASSERT_TRUE(waitUntil([&] { return client.all().size() >= expected.join().size() + bBytes.size(); }));
  EXPECT_EQ(client.arrivals, expected + QList<QByteArray>{bBytes});
}

INSTANTIATE_TEST_SUITE_P(
    Sends, TestServerPieces,
    ::testing::Values(
        PieceCase{"Whole", [](TestServer& s, const QString& a, const QString&) { return s.send(a); },
                  [](const QByteArray& a, const QByteArray&) { return QList<QByteArray>{a}; }},
        PieceCase{"Joined",
                  [](TestServer& s, const QString& a, const QString& b) { return s.sendJoined({a, b}); },
                  [](const QByteArray& a, const QByteArray& b) { return QList<QByteArray>{a + b}; }},
        PieceCase{"EveryByteAlone",
                  [](TestServer& s, const QString&, const QString& b) { return s.sendInPieces(b, 1); },
                  [](const QByteArray&, const QByteArray& b) {
                    QList<QByteArray> bytes;
                    for (char c : b) bytes.append(QByteArray(1, c));
                    return bytes;
                  }},
        // Inside the first separator (bytes A5|80), and right after the first packet.
        PieceCase{"CutAtOffsets",
                  [](TestServer& s, const QString& a, const QString& b) {
                    // Offsets count from the start of a + b, so two cuts give three pieces:
                    // characters 0 to 3, the rest of a, then b. They match the byte offsets
                    // expected below because Windows-1252 uses one byte per character.
                    return s.sendCutAt(a + b, {4, a.size()});
                  },
                  [](const QByteArray& a, const QByteArray& b) {
                    return QList<QByteArray>{a.first(4), a.sliced(4), b};
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TestServerTest, ClosesResetsAndRefuses) {
  RecordingClient closed, reset;
  ASSERT_TRUE(closed.connectTo(server));
  ASSERT_TRUE(server.waitForConnections(1));
  ASSERT_TRUE(server.sendProbe());
  // No events are pumped between the send and this call, so the probe may still be queued when the
  // close begins.
  server.close();
  ASSERT_TRUE(waitUntil([&] { return closed.socket.state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_EQ(closed.all(), encodeWindows1252(server::MakeProbePacket()));  // sent before the close
  EXPECT_FALSE(server.isConnected());
  EXPECT_FALSE(server.sendProbe());  // nothing open to send to

  ASSERT_TRUE(reset.connectTo(server));
  ASSERT_TRUE(server.waitForConnections(2));
  server.reset();
  ASSERT_TRUE(waitUntil([&] { return reset.socket.state() == QAbstractSocket::UnconnectedState; }));

  server.refuse();
  RecordingClient refused;
  // Connects directly because connectTo waits for ConnectedState, which a refused socket never
  // reaches, and would use up the whole timeout.
  refused.socket.connectToHost(server.address(), server.port());
  ASSERT_TRUE(waitUntil([&] { return refused.socket.error() == QAbstractSocket::ConnectionRefusedError; }));
  // The closed and the reset connection still count after they end; the refused attempt adds
  // nothing.
  EXPECT_EQ(server.connectionCount(), 2);
}

TEST_F(TestServerTest, HandlerAnswersPacketsCutAnywhere) {
  server.setPacketHandler([this](int, const QString& packet) {
    if (packet == MakeLoginPacket(QStringLiteral("abc"))) server.sendRoomList({QStringLiteral("Lobby (0)")});
  });
  RecordingClient client;
  ASSERT_TRUE(client.connectTo(server));
  const QByteArray login = encodeWindows1252(MakeLoginPacket(QStringLiteral("abc")));
  client.socket.write(login.first(10));
  client.socket.flush();
  ASSERT_TRUE(server.waitForBytes(10));
  client.socket.write(login.sliced(10));
  const QByteArray roomList = encodeWindows1252(server::MakeRoomListPacket(QStringLiteral("Lobby (0)/")));
  ASSERT_TRUE(waitUntil([&] { return client.all() == roomList; }));
}

// A test on the clients' own port, as integration tests use it.
TEST(TestServerOnClientPort, ListensOnPort5106) {
  // Leaves out the port to test the default, on a different loopback address from the fixture's.
  TestServer server(QStringLiteral("127.0.0.38"));
  ASSERT_TRUE(server.listen()) << server.errorString().toStdString();
  EXPECT_EQ(server.port(), 5106);
  RecordingClient client;
  client.socket.connectToHost(QStringLiteral("127.0.0.38"), 5106);
  EXPECT_TRUE(server.waitForConnections(1));
}

}  // namespace
}  // namespace yarnek::test
