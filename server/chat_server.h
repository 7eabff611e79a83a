#pragma once
// The server: accepts connections, keeps a session for each, probes them,
// and hands what they send to the packet router.
//
// Every socket sits in one epoll set behind one Qt socket notifier, and one
// timer probes every session, so what the server does per event costs the
// same with ten clients as with ten thousand, inside any Qt event loop.

#include "server/client_session.h"
#include "server/net/connections_per_address.h"
#include "server/net/epoll_set.h"
#include "server/net/tcp_listener.h"
#include "server/net/tls_context.h"
#include "server/packet_router.h"
#include "server/room_registry.h"
#include "server/server_options.h"
#include "server/session_io.h"

#include <QHash>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace yarnek::server {

class ChatServer : public QObject {
  Q_OBJECT

 public:
  using Logger = std::function<void(const QString& line)>;

  // `log` gets one line per connection event; none logs nothing.
  explicit ChatServer(ServerOptions options, Logger log = {}, QObject* parent = nullptr);
  ~ChatServer() override;

  bool listen();
  // Reads the TLS certificate and key again, for connections made from now
  // on; logs how it went, and keeps the old ones if the new cannot be used.
  bool reloadTls();
  QString errorString() const { return listener_.errorString(); }
  QHostAddress address() const { return listener_.address(); }
  quint16 port() const { return listener_.port(); }

  qsizetype sessionCount() const { return sessions_.size(); }
  // What waits to be written, for tests and the curious.
  const OutgoingStats& outgoingStats() const { return io_.stats(); }

 private:
  void handleReady(quint64 key, quint32 events);
  void acceptPending();
  void setAccepting(bool accepting);
  // Accepting waits for a session to close, and, for a failure the system
  // may get over by itself, for the retry timer too; `why` is logged once
  // until descriptors are well clear of the limit again.
  enum class Retry { OnClose, OnCloseOrTimer };
  void stopAccepting(const QString& why, Retry retry);
  void onClosed(ClientSession* session, const QString& reason);
  void tick();
  // The talker has been paused for the longest a reader may keep it so.
  void dropSlowestReaderOf(ClientSession& talker, ClientSession::Clock::time_point now);
  void log(const QString& line) const;

  ServerOptions options_;
  Logger log_;
  QHash<SessionId, ClientSession*> sessions_;
  EpollSet epoll_;
  SessionIo io_;
  TcpListener listener_;
  bool accepting_ = false;  // false while out of file descriptors
  bool acceptFailing_ = false;
  QTimer acceptRetry_;
  qint64 openFileLimit_ = 0;
  ConnectionsPerAddress perAddress_;
  QTimer tick_;
  ClientSession::Clock::time_point nextProbe_{};
  std::unique_ptr<TlsContext> tls_;
  RoomRegistry rooms_;
  PacketRouter router_;
  SessionId nextId_ = 1;  // 0 is the listener's key, and kNoCause
};

}  // namespace yarnek::server
