#include "flood_server.h"

#include "flood_find_words.h"

#include "protocol/packets.h"
#include "protocol/windows1252.h"
#include "server/protocol/client_packets.h"
#include "server/protocol/server_packets.h"

#include <QTimer>

namespace yarnek::bench {
namespace {

const QString kRoom = QStringLiteral("Lobby");
// Lets the client finish joining (show the room window) before the flood.
constexpr int kSettleMs = 300;

}  // namespace

QString FloodServer::room() { return kRoom; }

QString FloodServer::message(int i, int lines) {
  QString message = QStringLiteral("message number ");
  message += QString::number(i);
  message += QStringLiteral(" of the flood, short as chat lines go");
  if (i == 0) {
    message += u' ';
    message += kFirstLineWord;
  }
  if (i == 0 || i == lines / 2 || i == lines - 1) {
    message += u' ';
    message += kMarkedLinesWord;
  }
  return message;
}

FloodServer::FloodServer(const QHostAddress& address, int lines, QString sender) : address_(address) {
  QString text;
  for (int i = 0; i < lines; ++i) text += MakeRoomMessagePacket(sender, message(i, lines), kRoom);
  text += server::MakeProbePacket();
  flood_ = encodeWindows1252(text);
  QObject::connect(&listener_, &QTcpServer::newConnection, this, [this] { accept(); });
}

bool FloodServer::listen(quint16 port) { return listener_.listen(address_, port); }

void FloodServer::accept() {
  while (QTcpSocket* socket = listener_.nextPendingConnection()) {
    if (client_) {  // one client per run
      socket->abort();
      socket->deleteLater();
      continue;
    }
    client_ = socket;
    stream_ = std::make_unique<server::ClientPacketStream>([this](QStringView packet) { onPacket(packet); });
    QObject::connect(socket, &QIODevice::readyRead, this, [this] {
      if (client_) stream_->feed(client_->readAll());
    });
  }
}

void FloodServer::onPacket(QStringView packet) {
  const std::optional<server::ClientPacket> parsed = server::parseClientPacket(packet);
  if (!parsed || !client_) return;
  switch (parsed->kind) {
    case PacketKind::Login:
      client_->write(encodeWindows1252(
          server::MakeRoomListPacket(server::SlashTerminatedList({server::RoomListEntry(kRoom, 1)}))));
      break;
    case PacketKind::JoinRoom:
      if (!flooding_) {
        // Set before the timer starts, so a second JoinRoom within the settling time cannot queue
        // a second flood.
        flooding_ = true;
        QTimer::singleShot(kSettleMs, this, [this] { startFlood(); });
      }
      break;
    case PacketKind::ProbeReply:
      if (flooding_ && !done_) {
        floodSeconds_ = double(sinceFlood_.nsecsElapsed()) / 1e9;
        done_ = true;
        client_->disconnectFromHost();
      }
      break;
    default:
      break;
  }
}

void FloodServer::startFlood() {
  if (!client_) return;
  sinceFlood_.start();
  // One write: Qt hands it to the kernel as fast as the client reads.
  client_->write(flood_);
}

}  // namespace yarnek::bench
