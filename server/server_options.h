#pragma once
// Everything that can be set on a server: where it listens, how often it
// probes, the rooms it starts with, and what it allows one client and one
// address.

#include "server/client_session.h"
#include "server/net/tcp_listener.h"
#include "server/room_registry.h"

#include <QHostAddress>
#include <QStringList>

#include <chrono>

namespace yarnek::server {

struct ServerOptions {
  QHostAddress address = QHostAddress::LocalHost;
  quint16 port = 5106;  // 0 picks a free port
  std::chrono::milliseconds probeInterval{5000};
  std::chrono::milliseconds probeTimeout{10000};
  QStringList rooms = {QStringLiteral("Lobby"), QStringLiteral("Games")};  // these stay for good
  // Rooms at once, the ones above included; users' rooms come and go within it.
  qsizetype maxRooms = RoomRegistry::kDefaultMaxRooms;
  SessionLimits limits;
  // Connections at once from one address (an IPv6 one's network), so that
  // one host cannot take every descriptor: room for a household or an office
  // behind one address. Loopback clients are not counted unless
  // countLoopback, which only tests set, to meet the limit from 127.0.0.x.
  qsizetype maxPerAddress = 32;
  bool countLoopback = false;
  // Accepting that failed for want of files or memory is tried again this
  // often, as well as whenever a session closes.
  std::chrono::milliseconds acceptRetryTime{1000};
  TcpListener::AcceptFault acceptFault;  // none outside tests
  // With both files, a connection that opens with a TLS handshake speaks
  // TLS, on the same port as plain text; tlsOnly refuses plain text.
  QString tlsCertificateFile;
  QString tlsKeyFile;
  bool tlsOnly = false;
};

}  // namespace yarnek::server
