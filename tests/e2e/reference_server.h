#pragma once
// The reference server for an end-to-end test, listening on a loopback
// address of the test's own at the service's fixed port 5106 (so tests that
// run at once need different addresses), with `options` for the rest.

#include "server/chat_server.h"

#include <QHostAddress>
#include <QString>

#include <memory>

namespace yarnek::e2e {

// Null when it could not listen; `error` says why.
inline std::unique_ptr<server::ChatServer> listeningServer(const QString& address, QString& error,
                                                           server::ServerOptions options = {}) {
  options.address = QHostAddress(address);
  options.port = 5106;
  auto server = std::make_unique<server::ChatServer>(options);
  if (server->listen()) return server;
  error = server->errorString();
  return nullptr;
}

}  // namespace yarnek::e2e
