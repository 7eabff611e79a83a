#include "test_server.h"

#include "protocol/packets.h"
#include "protocol/windows1252.h"
#include "server/protocol/server_packets.h"

#include <QDeadlineTimer>

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <linux/sockios.h>

namespace yarnek::test {

// Cuts only where a header directly follows a separator, so a header inside a field stays part of
// its packet. With H for the header and S for the separator, "HaSHbS" gives "HaS" and "HbS", while
// "HaHbS" stays whole. Empty text gives an empty list.
QStringList splitAtHeaders(QStringView text) {
  QStringList packets;
  qsizetype start = 0;
  // The search begins at 1 because a header at 0 opens the first packet and must not cut off an
  // empty piece before it.
  qsizetype from = 1;
  for (;;) {
    const qsizetype header = text.indexOf(PacketHeader, from);
    if (header < 0) break;
    if (text.sliced(0, header).endsWith(FieldSeparator)) {
      packets.append(text.sliced(start, header - start).toString());
      start = header;
    }
    from = header + 1;
  }
  if (start < text.size()) packets.append(text.sliced(start).toString());
  return packets;
}

TestServer::TestServer(const QString& address, quint16 port, QObject* parent)
    : QObject(parent), address_(address), port_(port) {
  connect(&listener_, &QTcpServer::newConnection, this, &TestServer::acceptPending);
}

// The sockets are children of this object and are deleted by QObject's destructor, after
// connections_ is gone. Disconnecting them first keeps a late readyRead from reaching a freed
// record.
TestServer::~TestServer() {
  listener_.close();
  for (auto& connection : connections_) {
    if (connection->socket) {
      connection->socket->disconnect(this);
      connection->socket->abort();
    }
  }
}

// Only an address in use is worth another try; any other error fails at once. The first attempt is
// made even with a timeout of zero.
bool TestServer::listen(std::chrono::milliseconds timeout) {
  const QDeadlineTimer deadline(timeout);
  while (!listener_.listen(address_, port_)) {
    if (listener_.serverError() != QAbstractSocket::AddressInUseError || deadline.hasExpired()) {
      return false;
    }
    pumpEvents(std::chrono::milliseconds(50));
  }
  return true;
}

void TestServer::refuse() { listener_.close(); }

// While not listening this is the port asked for, which is 0 if the test left the choice to the
// system.
quint16 TestServer::port() const { return listener_.isListening() ? listener_.serverPort() : port_; }

// Reparenting takes the socket from listener_, which would otherwise own and delete it. One signal
// may stand for several waiting connections, so the loop runs until none is left.
void TestServer::acceptPending() {
  while (QTcpSocket* socket = listener_.nextPendingConnection()) {
    socket->setParent(this);
    // Each write leaves at once, so scripted pieces stay apart on the wire.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Taken before the record is added, so it equals the record's place in connections_: the first
    // connection gets 0.
    const int index = connectionCount();
    auto connection = std::make_unique<Connection>();
    connection->socket = socket;
    // handler_ is looked up for each packet, so a handler set later also serves connections that
    // are already open.
    connection->stream = std::make_unique<server::ClientPacketStream>([this, index](QStringView packet) {
      if (handler_) handler_(index, packet.toString());
    });
    // The record lives on the heap, so this pointer stays good when the vector grows and moves its
    // elements.
    Connection* record = connection.get();
    connections_.push_back(std::move(connection));
    // The bytes are recorded before they are fed, so a handler already finds them in received().
    // An empty read is not counted, which keeps the queued extra read below from adding an arrival
    // when readyRead came first.
    const auto read = [socket, record] {
      const QByteArray bytes = socket->readAll();
      if (bytes.isEmpty()) return;
      record->received += bytes;
      ++record->arrivals;
      record->stream->feed(bytes);
    };
    connect(socket, &QTcpSocket::readyRead, this, read);
    // Bytes may have come with the connection.
    QMetaObject::invokeMethod(this, read, Qt::QueuedConnection);
  }
}

// kCurrent means the last accepted connection even if it has closed; there is no falling back to
// an older open one. With no connections it becomes -1 and gives null.
TestServer::Connection* TestServer::connectionAt(int connection) {
  if (connection == kCurrent) connection = connectionCount() - 1;
  if (connection < 0 || connection >= connectionCount()) return nullptr;
  return connections_[static_cast<size_t>(connection)].get();
}

const TestServer::Connection* TestServer::connectionAt(int connection) const {
  return const_cast<TestServer*>(this)->connectionAt(connection);
}

bool TestServer::waitForConnections(int count, std::chrono::milliseconds timeout) {
  return waitUntil([&] { return connectionCount() >= count; }, timeout);
}

bool TestServer::isConnected(int connection) const {
  const Connection* c = connectionAt(connection);
  return c && c->socket && c->socket->state() == QAbstractSocket::ConnectedState;
}

// Without the first check an unknown index would pass for a connection that has ended. kCurrent is
// resolved anew at each check, here and in the other waits.
bool TestServer::waitForDisconnect(int connection, std::chrono::milliseconds timeout) {
  if (connectionAt(connection) == nullptr) return false;
  return waitUntil([&] { return !isConnected(connection); }, timeout);
}

QByteArray TestServer::received(int connection) const {
  const Connection* c = connectionAt(connection);
  return c ? c->received : QByteArray();
}

QString TestServer::receivedText(int connection) const {
  return decodeWindows1252(received(connection));
}

// Splits everything recorded since the last clearReceived() afresh on each call. The last piece
// runs to the end of what has arrived, so it may be a packet still under way.
QStringList TestServer::receivedPackets(int connection) const {
  return splitAtHeaders(receivedText(connection));
}

int TestServer::arrivalCount(int connection) const {
  const Connection* c = connectionAt(connection);
  return c ? c->arrivals : 0;
}

// The packet stream is left alone: a packet received in part before the call still reaches the
// handler whole.
void TestServer::clearReceived(int connection) {
  if (Connection* c = connectionAt(connection)) {
    c->received.clear();
    c->arrivals = 0;
  }
}

// Counts all the bytes recorded since the last clearReceived(), not just those that arrive during
// the wait.
bool TestServer::waitForBytes(qsizetype count, int connection, std::chrono::milliseconds timeout) {
  return waitUntil([&] { return received(connection).size() >= count; }, timeout);
}

bool TestServer::waitForPackets(int count, int connection, std::chrono::milliseconds timeout) {
  return waitUntil([&] { return receivedPackets(connection).size() >= count; }, timeout);
}

bool TestServer::waitForText(const QString& needle, int connection, std::chrono::milliseconds timeout) {
  return waitUntil([&] { return receivedText(connection).contains(needle); }, timeout);
}

bool TestServer::delivered(int connection) const {
  const Connection* c = connectionAt(connection);
  if (c == nullptr || !c->socket || c->socket->state() != QAbstractSocket::ConnectedState) return false;
  if (c->socket->bytesToWrite() > 0) return false;
  int unacknowledged = 0;
  return ::ioctl(int(c->socket->socketDescriptor()), SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
}

// A socket that close() is still shutting down is no longer in ConnectedState, so sending after
// close() returns false.
QTcpSocket* TestServer::openSocket() {
  Connection* c = connectionAt(kCurrent);
  if (c == nullptr || !c->socket || c->socket->state() != QAbstractSocket::ConnectedState) return nullptr;
  return c->socket;
}

bool TestServer::writeNow(QTcpSocket* socket, const QByteArray& bytes) {
  if (socket->write(bytes) != bytes.size()) return false;
  socket->flush();
  return true;
}

bool TestServer::send(const QString& text) { return sendBytes(encodeWindows1252(text)); }

bool TestServer::sendBytes(const QByteArray& bytes) {
  QTcpSocket* socket = openSocket();
  return socket && writeNow(socket, bytes);
}

bool TestServer::sendJoined(const QStringList& packets) { return send(packets.join(QString())); }

// Cuts are byte offsets, so the length is that of the encoded text. Five bytes in pieces of 2 are
// cut at 2 and 4, giving 2, 2 and 1. A piece size below 1 counts as 1, or the loop would not
// advance.
bool TestServer::sendInPieces(const QString& text, qsizetype pieceSize, std::chrono::milliseconds gap) {
  QList<qsizetype> cuts;
  const qsizetype length = encodeWindows1252(text).size();
  for (qsizetype at = qMax<qsizetype>(1, pieceSize); at < length; at += qMax<qsizetype>(1, pieceSize)) {
    cuts.append(at);
  }
  return sendCutAt(text, cuts, gap);
}

bool TestServer::sendCutAt(const QString& text, const QList<qsizetype>& cuts, std::chrono::milliseconds gap) {
  return sendBytesCutAt(encodeWindows1252(text), cuts, gap);
}

bool TestServer::sendBytesCutAt(const QByteArray& bytes, const QList<qsizetype>& cuts,
                                std::chrono::milliseconds gap) {
  qsizetype from = 0;
  QList<qsizetype> ends = cuts;
  ends.append(bytes.size());
  for (qsizetype end : ends) {
    end = qBound(from, end, bytes.size());
    if (end == from) continue;
    QTcpSocket* socket = openSocket();
    if (socket == nullptr || !writeNow(socket, bytes.sliced(from, end - from))) return false;
    from = end;
    if (from < bytes.size()) {
      // The client's end holds the piece before the gap, so the gap is the
      // client's to read it alone.
      waitUntil([this] { return delivered(); });
      pumpEvents(gap);
    }
  }
  return true;
}

bool TestServer::sendProbe() { return send(server::MakeProbePacket()); }

bool TestServer::sendRoomList(const QStringList& entries) {
  return send(server::MakeRoomListPacket(server::SlashTerminatedList(entries)));
}

bool TestServer::sendUserList(const QStringList& nicknames) {
  return send(server::MakeUserListPacket(server::SlashTerminatedList(nicknames)));
}

bool TestServer::sendUserJoined(const QString& nickname, const QString& room) {
  return send(server::MakeUserJoinedPacket(nickname, room));
}

bool TestServer::sendRoomMessage(const QString& sender, const QString& text, const QString& room) {
  return send(MakeRoomMessagePacket(sender, text, room));
}

bool TestServer::sendLeaveRoom(const QString& nickname, const QString& room) {
  return send(MakeLeaveRoomPacket(nickname, room));
}

// The packet maker takes the recipient before the text, the other way round from this method.
bool TestServer::sendPrivateMessage(const QString& sender, const QString& text, const QString& recipient) {
  return send(MakePrivateMessagePacket(sender, recipient, text));
}

bool TestServer::sendTypingNotice(const QString& sender, const QString& recipient) {
  return send(MakeTypingPacket(sender, recipient));
}

void TestServer::close(int connection) {
  Connection* c = connectionAt(connection);
  if (c && c->socket) c->socket->disconnectFromHost();
}

void TestServer::reset(int connection) {
  Connection* c = connectionAt(connection);
  if (!c || !c->socket) return;
  // The option needs an open descriptor and must be set before abort() closes it; a socket already
  // closed has -1.
  if (c->socket->socketDescriptor() >= 0) {
    // Lingering for zero seconds makes closing send a reset instead of a FIN.
    const linger noLinger{1, 0};
    ::setsockopt(static_cast<int>(c->socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &noLinger,
                 sizeof noLinger);
  }
  c->socket->abort();
}

}  // namespace yarnek::test
