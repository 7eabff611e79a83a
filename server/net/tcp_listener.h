#pragma once
// The server's listening socket: non-blocking, with the kernel's largest
// backlog, so a crowd connecting at once waits in the kernel rather than
// being turned away and retrying a second later.

#include "server/net/unique_fd.h"

#include <QHostAddress>
#include <QString>

#include <functional>
#include <optional>

namespace yarnek::server {

class TcpListener {
 public:
  struct Accepted {
    UniqueFd fd;   // non-blocking, TCP_NODELAY set
    QHostAddress address;  // an IPv4 client's as IPv4, also on a listener for both
    QString peer;  // address:port, for the log
  };

  // An errno for the next accept to fail with instead of taking a
  // connection, or 0 to take one: lets tests meet the failures a system can
  // give, which a test cannot bring about.
  using AcceptFault = std::function<int()>;

  explicit TcpListener(AcceptFault fault = {}) : fault_(std::move(fault)) {}

  bool listen(const QHostAddress& address, quint16 port);
  void close() { fd_.reset(); }
  int fd() const { return fd_.get(); }

  // The next waiting connection; nothing when none waits or accepting failed
  // (see lastAcceptError()).
  std::optional<Accepted> accept();
  // The errno of the last accept that failed for a reason other than an empty
  // queue, or 0.
  int lastAcceptError() const { return lastAcceptError_; }
  // The connection being taken failed, as accept(2) passes on the network's
  // errors for a TCP socket; the next one waiting may well succeed.
  static bool isTransient(int error);

  QString errorString() const { return errorString_; }
  QHostAddress address() const { return address_; }
  quint16 port() const { return port_; }

 private:
  bool fail(const char* what);

  AcceptFault fault_;
  UniqueFd fd_;
  QString errorString_;
  QHostAddress address_;
  quint16 port_ = 0;
  int lastAcceptError_ = 0;
};

}  // namespace yarnek::server
