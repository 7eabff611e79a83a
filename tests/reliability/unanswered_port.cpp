/*
 * Opens a listener that accepts nothing and starts connects to it one by one until one stays
 * pending. The constructor then returns with no error text, which is what ready() tests; its other
 * exits store a reason. The sockets stay open until release(), which the destructor also calls.
 */
#include "unanswered_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace yarnek::test {
namespace {

constexpr int kMaxFillers = 4;
constexpr int kHandshakeWaitMs = 300;

// Starts a connect and says whether it completed within the wait.
bool connectCompletes(int fd, const sockaddr_in& to) {
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) return true;
  if (errno != EINPROGRESS) return false;
  pollfd waiting{fd, POLLOUT, 0};
  // Zero from poll means the handshake is still pending after 300 ms.
  if (::poll(&waiting, 1, kHandshakeWaitMs) <= 0) return false;
  int error = 0;
  socklen_t size = sizeof error;
  // A failed connect also makes the socket writable, so its pending error tells success from
  // failure.
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

}  // namespace

UnansweredPort::UnansweredPort(const QString& address, quint16 port) {
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  if (::inet_pton(AF_INET, address.toLatin1().constData(), &at.sin_addr) != 1) {
    error_ = QStringLiteral("not an IPv4 address: ") + address;
    return;
  }
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
      ::listen(listener_, 0) != 0) {
    error_ = QStringLiteral("cannot listen: ") + QString::fromLocal8Bit(std::strerror(errno));
    return;
  }
  // Connections complete until the queue is full; the first that does not
  // complete shows that further connects hang.
  for (int i = 0; i < kMaxFillers; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    fillers_.push_back(fd);
    // If the first connect completes and the second hangs, the loop ends here with two fillers;
    // four completed connects lead to the error below.
    if (!connectCompletes(fd, at)) return;
  }
  error_ = QStringLiteral("the accept queue never filled");
}

UnansweredPort::~UnansweredPort() { release(); }

void UnansweredPort::release() {
  for (int fd : fillers_) ::close(fd);
  fillers_.clear();
  if (listener_ >= 0) ::close(listener_);
  // With -1 here and the list empty, a second call closes nothing.
  listener_ = -1;
}

}  // namespace yarnek::test
