#pragma once
// The server: accepts connections, keeps a session for each, probes them,
// and hands what they send to the packet router.

#include "server/client_session.h"
#include "server/packet_router.h"
#include "server/room_registry.h"
#include "server/server_options.h"

#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QTimer>

#include <functional>

namespace yarnek::server {

class ChatServer : public QObject {
  Q_OBJECT

 public:
  using Logger = std::function<void(const QString& line)>;

  // `log` gets one line per connection event; none logs nothing.
  explicit ChatServer(ServerOptions options, Logger log = {}, QObject* parent = nullptr);
  ~ChatServer() override;

  bool listen();
  QString errorString() const { return listener_.errorString(); }
  QHostAddress address() const { return listener_.serverAddress(); }
  quint16 port() const { return listener_.serverPort(); }

  qsizetype sessionCount() const { return sessions_.size(); }

 private:
  void acceptPending();
  void onClosed(ClientSession* session, const QString& reason);
  void probeAll();
  void log(const QString& line) const;

  ServerOptions options_;
  Logger log_;
  QTcpServer listener_;
  QTimer probeTimer_;
  RoomRegistry rooms_;
  QHash<SessionId, ClientSession*> sessions_;
  PacketRouter router_;
  SessionId nextId_ = 1;
};

}  // namespace yarnek::server
