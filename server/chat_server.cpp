#include "server/chat_server.h"

#include "server/log_escaping.h"

#include <QTcpSocket>

namespace yarnek::server {

ChatServer::ChatServer(ServerOptions options, Logger log, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      log_(std::move(log)),
      rooms_(options_.maxRooms),
      router_(rooms_, sessions_, [this](const QString& line) { this->log(line); }) {
  for (const QString& room : options_.rooms) rooms_.addPermanentRoom(room);
  connect(&listener_, &QTcpServer::newConnection, this, &ChatServer::acceptPending);
  probeTimer_.setInterval(options_.probeInterval);
  connect(&probeTimer_, &QTimer::timeout, this, &ChatServer::probeAll);
}

ChatServer::~ChatServer() {
  listener_.close();
  // Sessions go without a word to anyone: the whole server is stopping.
  const QList<ClientSession*> sessions = sessions_.values();
  sessions_.clear();
  for (ClientSession* session : sessions) {
    session->disconnect(this);
    delete session;
  }
}

bool ChatServer::listen() {
  if (!listener_.listen(options_.address, options_.port)) {
    log(QStringLiteral("cannot listen on %1:%2: %3")
            .arg(options_.address.toString())
            .arg(options_.port)
            .arg(listener_.errorString()));
    return false;
  }
  log(QStringLiteral("listening on %1:%2").arg(address().toString()).arg(port()));
  probeTimer_.start();
  return true;
}

void ChatServer::acceptPending() {
  while (QTcpSocket* socket = listener_.nextPendingConnection()) {
    const SessionId id = nextId_++;
    auto* session = new ClientSession(id, socket, options_.limits, this);
    sessions_.insert(id, session);
    connect(session, &ClientSession::packetArrived, this,
            [this](ClientSession* from, const ClientPacket& packet) {
              if (!from->isClosing()) router_.route(*from, packet);
            });
    connect(session, &ClientSession::closed, this, &ChatServer::onClosed);
    log(QStringLiteral("#%1 connected from %2").arg(id).arg(session->peer()));
  }
}

void ChatServer::onClosed(ClientSession* session, const QString& reason) {
  sessions_.remove(session->id());
  router_.sessionClosed(*session);
  log(QStringLiteral("#%1 closed: %2").arg(session->id()).arg(reason));
  session->deleteLater();
}

void ChatServer::probeAll() {
  for (ClientSession* session : std::as_const(sessions_)) session->probe(options_.probeTimeout);
}

void ChatServer::log(const QString& line) const {
  // Every line passes here, so text a client chose is escaped whoever wrote it in.
  if (log_) log_(escapeForLog(line));
}

}  // namespace yarnek::server
