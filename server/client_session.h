#pragma once
// One client connection: reads and frames what the client sends, writes what
// the server sends it, keeps it honest about probes, and bounds what it may
// make the server hold both ways. The user behind it (nickname, logged in) is
// recorded here too; which room it is in is the room registry's business.

#include "server/protocol/client_packet_stream.h"
#include "server/protocol/client_packets.h"
#include "server/room_registry.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

class QTcpSocket;

namespace yarnek::server {

struct SessionLimits {
  qsizetype maxPacket = ClientPacketStream::kDefaultMaxPacket;
  qsizetype maxQueuedBytes = 4 << 20;  // unsent bytes a client that does not read may pile up
  std::chrono::milliseconds quietTime = ClientPacketStream::kDefaultQuietTime;
};

class ClientSession : public QObject {
  Q_OBJECT

 public:
  // Takes ownership of the connected socket.
  ClientSession(SessionId id, QTcpSocket* socket, const SessionLimits& limits,
                QObject* parent = nullptr);

  SessionId id() const { return id_; }
  QString peer() const { return peer_; }  // address:port, for the log

  bool isLoggedIn() const { return loggedIn_; }
  const QString& nickname() const { return nickname_; }
  void logIn(const QString& nickname);

  // Queues a packet; does nothing once the session is closing. A client that
  // lets more than maxQueuedBytes pile up unread is dropped.
  void send(const QString& packet);

  // Sends a Probe unless one is still unanswered; a client that does not
  // answer within `timeout` is dropped.
  void probe(std::chrono::milliseconds timeout);

  // Drops the connection at once; closed() follows from the event loop.
  void close(const QString& reason);
  bool isClosing() const { return closing_; }

 signals:
  void packetArrived(yarnek::server::ClientSession* session,
                     const yarnek::server::ClientPacket& packet);
  // Emitted once, from the event loop, never from inside send() or a
  // packetArrived handler, so the owner may tidy up there without care.
  void closed(yarnek::server::ClientSession* session, const QString& reason);

 private:
  void readAvailable();
  void onPacket(QStringView packet);

  SessionId id_;
  QTcpSocket* socket_;
  SessionLimits limits_;
  QString peer_;
  ClientPacketStream stream_;
  QTimer probeTimeout_;
  QString nickname_;
  bool loggedIn_ = false;
  bool closing_ = false;
};

}  // namespace yarnek::server
