#pragma once
// A scriptable loopback server for integration tests. It listens where the
// test says (each test its own 127.0.0.N, so tests run in parallel), accepts
// connections, records exactly the bytes each one sends, and sends what the
// test scripts: text (encoded in Windows-1252) or raw bytes, whole, cut into
// pieces, or several packets in one write. It never answers anything by
// itself unless the test installs a packet handler.
//
// Everything runs on the test's thread; the wait helpers let the event loop
// run, so the client under test keeps working while the test waits.

#include "wait_until.h"

#include "server/protocol/client_packet_stream.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace yarnek::test {

// Splits recorded text into packets: a packet begins with the header
// "CHT¥€30¥€" at the start or right after a separator. Text before the first
// header (if any) is a piece of its own.
QStringList splitAtHeaders(QStringView text);

class TestServer : public QObject {
  Q_OBJECT

 public:
  static constexpr int kCurrent = -1;  // the connection accepted last
  static constexpr quint16 kClientPort = 5106;

  explicit TestServer(const QString& address, quint16 port = kClientPort, QObject* parent = nullptr);
  ~TestServer() override;

  // Starts listening. Should another test (of another build) hold the
  // address for a moment, retries until the timeout.
  bool listen(std::chrono::milliseconds timeout = kDefaultWait);
  // Stops listening: new connection attempts are refused; open ones stay.
  void refuse();
  bool isListening() const { return listener_.isListening(); }
  QString errorString() const { return listener_.errorString(); }
  QHostAddress address() const { return address_; }
  quint16 port() const;  // the bound port while listening (useful with port 0)

  // Connections accepted so far, in order; indexes count from 0.
  int connectionCount() const { return static_cast<int>(connections_.size()); }
  bool waitForConnections(int count, std::chrono::milliseconds timeout = kDefaultWait);
  bool isConnected(int connection = kCurrent) const;
  // Until the peer has closed the connection (or it was closed here).
  bool waitForDisconnect(int connection = kCurrent, std::chrono::milliseconds timeout = kDefaultWait);

  // What a connection sent, exactly as it arrived.
  QByteArray received(int connection = kCurrent) const;
  QString receivedText(int connection = kCurrent) const;
  QStringList receivedPackets(int connection = kCurrent) const;
  // How many times data arrived on the connection (reads that found bytes).
  int arrivalCount(int connection = kCurrent) const;
  void clearReceived(int connection = kCurrent);
  bool waitForBytes(qsizetype count, int connection = kCurrent,
                    std::chrono::milliseconds timeout = kDefaultWait);
  bool waitForPackets(int count, int connection = kCurrent,
                      std::chrono::milliseconds timeout = kDefaultWait);
  bool waitForText(const QString& needle, int connection = kCurrent,
                   std::chrono::milliseconds timeout = kDefaultWait);
  // Whether the peer's end holds every byte written to the connection (its
  // kernel acknowledged them), read or not; false for none open.
  bool delivered(int connection = kCurrent) const;

  // Sending to the current connection; false when there is none open.
  // Each call is one write, handed to the kernel at once (as far as its
  // buffer takes it; the rest follows from the event loop).
  bool send(const QString& text);
  bool sendBytes(const QByteArray& bytes);
  // Several packets joined in one write.
  bool sendJoined(const QStringList& packets);
  // Cut into pieces of `pieceSize` bytes (1: every byte alone), or at the
  // given byte offsets; each piece is its own write. Each piece is delivered
  // (events run meanwhile) before events run for `gap`, so an in-process
  // client reads each one alone.
  bool sendInPieces(const QString& text, qsizetype pieceSize = 1,
                    std::chrono::milliseconds gap = std::chrono::milliseconds(2));
  bool sendCutAt(const QString& text, const QList<qsizetype>& cuts,
                 std::chrono::milliseconds gap = std::chrono::milliseconds(2));
  bool sendBytesCutAt(const QByteArray& bytes, const QList<qsizetype>& cuts,
                      std::chrono::milliseconds gap = std::chrono::milliseconds(2));

  // The server-only packets and the both-ways kinds as a server sends them.
  bool sendProbe();
  bool sendRoomList(const QStringList& entries);          // each entry followed by "/"
  bool sendUserList(const QStringList& nicknames);        // each followed by "/"
  bool sendUserJoined(const QString& nickname, const QString& room);
  bool sendRoomMessage(const QString& sender, const QString& text, const QString& room);
  bool sendLeaveRoom(const QString& nickname, const QString& room);
  bool sendPrivateMessage(const QString& sender, const QString& text, const QString& recipient = {});
  bool sendTypingNotice(const QString& sender, const QString& recipient = {});

  // Ends the current connection: close() lets what was sent arrive first
  // and then closes in order; reset() drops it at once with a TCP reset.
  void close(int connection = kCurrent);
  void reset(int connection = kCurrent);

  // Called for every packet any connection sends, framed as the reference
  // server frames them, so a test can answer (e.g. a Login with a RoomList).
  // The handler may send; it runs from the event loop.
  using PacketHandler = std::function<void(int connection, const QString& packet)>;
  void setPacketHandler(PacketHandler handler) { handler_ = std::move(handler); }

 private:
  struct Connection {
    QPointer<QTcpSocket> socket;
    QByteArray received;
    int arrivals = 0;
    std::unique_ptr<server::ClientPacketStream> stream;
  };

  void acceptPending();
  Connection* connectionAt(int connection);
  const Connection* connectionAt(int connection) const;
  QTcpSocket* openSocket();
  bool writeNow(QTcpSocket* socket, const QByteArray& bytes);

  QHostAddress address_;
  quint16 port_;
  QTcpServer listener_;
  std::vector<std::unique_ptr<Connection>> connections_;
  PacketHandler handler_;
};

}  // namespace yarnek::test
