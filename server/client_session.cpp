#include "server/client_session.h"

#include "protocol/windows1252.h"
#include "server/protocol/server_packets.h"

#include <QTcpSocket>

namespace yarnek::server {
namespace {
constexpr qint64 kReadChunk = 64 * 1024;
}  // namespace

ClientSession::ClientSession(SessionId id, QTcpSocket* socket, const SessionLimits& limits,
                             QObject* parent)
    : QObject(parent),
      id_(id),
      socket_(socket),
      limits_(limits),
      stream_([this](QStringView packet) { onPacket(packet); }, limits.maxPacket, limits.quietTime) {
  socket_->setParent(this);
  // Each packet goes out as soon as it is written, as the client expects.
  socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  // Qt reads from the kernel no faster than the stream takes it.
  socket_->setReadBufferSize(kReadChunk);
  peer_ = socket_->peerAddress().toString() + u':' + QString::number(socket_->peerPort());

  probeTimeout_.setSingleShot(true);
  connect(&probeTimeout_, &QTimer::timeout, this,
          [this] { close(QStringLiteral("did not answer the probe")); });
  connect(socket_, &QTcpSocket::readyRead, this, &ClientSession::readAvailable);
  connect(socket_, &QTcpSocket::disconnected, this,
          [this] { close(QStringLiteral("disconnected")); });
  connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
    close(error == QAbstractSocket::RemoteHostClosedError ? QStringLiteral("disconnected")
                                                          : socket_->errorString());
  });
  // Bytes that came with the connection, before readyRead was connected.
  QMetaObject::invokeMethod(this, &ClientSession::readAvailable, Qt::QueuedConnection);
}

void ClientSession::logIn(const QString& nickname) {
  nickname_ = nickname;
  loggedIn_ = true;
}

void ClientSession::send(const QString& packet) {
  if (closing_) return;
  socket_->write(encodeWindows1252(packet));
  if (socket_->bytesToWrite() > limits_.maxQueuedBytes) {
    close(QStringLiteral("does not read what it is sent"));
  }
}

void ClientSession::probe(std::chrono::milliseconds timeout) {
  if (closing_ || probeTimeout_.isActive()) return;
  send(MakeProbePacket());
  probeTimeout_.start(timeout);
}

void ClientSession::close(const QString& reason) {
  if (closing_) return;
  closing_ = true;
  probeTimeout_.stop();
  socket_->disconnect(this);
  socket_->abort();
  QMetaObject::invokeMethod(
      this, [this, reason] { emit closed(this, reason); }, Qt::QueuedConnection);
}

void ClientSession::readAvailable() {
  // The stream bounds what is kept beyond one chunk.
  while (!closing_ && socket_->bytesAvailable() > 0) {
    stream_.feed(socket_->read(kReadChunk));
    if (stream_.overflowed()) {
      close(QStringLiteral("sent %1 bytes without a packet end").arg(limits_.maxPacket));
    }
  }
}

void ClientSession::onPacket(QStringView packet) {
  if (closing_) return;
  const std::optional<ClientPacket> parsed = parseClientPacket(packet);
  if (!parsed) return;  // not a packet a client sends: ignored, like any unknown key
  if (parsed->kind == PacketKind::ProbeReply) {
    probeTimeout_.stop();
    return;
  }
  emit packetArrived(this, *parsed);
}

}  // namespace yarnek::server
