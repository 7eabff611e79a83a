#include "server/net/tcp_listener.h"

#include "server/net/errno_text.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace yarnek::server {
namespace {

// The larger of the kernel's cap and a crowd of a few thousand; the kernel
// lowers it to net.core.somaxconn where that is smaller.
constexpr int kBacklog = SOMAXCONN > 4096 ? SOMAXCONN : 4096;

QHostAddress addressOf(const sockaddr_storage& storage, quint16* port) {
  QHostAddress address(reinterpret_cast<const sockaddr*>(&storage));
  if (storage.ss_family == AF_INET6) {
    *port = ntohs(reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_port);
  } else {
    *port = ntohs(reinterpret_cast<const sockaddr_in*>(&storage)->sin_port);
  }
  return address;
}

}  // namespace

bool TcpListener::fail(const char* what) {
  errorString_ = QString::fromLatin1(what) + QStringLiteral(": ") + errnoText(errno);
  fd_.reset();
  return false;
}

bool TcpListener::listen(const QHostAddress& address, quint16 port) {
  sockaddr_storage storage{};
  socklen_t length = 0;
  const bool any = address == QHostAddress::Any;
  if (address.protocol() == QAbstractSocket::IPv4Protocol) {
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    in->sin_addr.s_addr = htonl(address.toIPv4Address());
    length = sizeof(sockaddr_in);
  } else if (address.protocol() == QAbstractSocket::IPv6Protocol || any) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    const Q_IPV6ADDR bytes = any ? Q_IPV6ADDR{} : address.toIPv6Address();
    std::memcpy(&in6->sin6_addr, &bytes, sizeof(bytes));
    in6->sin6_scope_id = address.scopeId().toUInt();
    length = sizeof(sockaddr_in6);
  } else {
    errorString_ = QStringLiteral("not an IP address");
    return false;
  }

  fd_.reset(::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd_.isValid()) return fail("socket");
  const int on = 1;
  // A restarted server gets its port back while old connections linger.
  ::setsockopt(fd_.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  if (any) {
    const int off = 0;  // both IPv6 and IPv4 clients, as "any" means
    ::setsockopt(fd_.get(), IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off));
  }
  if (::bind(fd_.get(), reinterpret_cast<const sockaddr*>(&storage), length) != 0) return fail("bind");
  if (::listen(fd_.get(), kBacklog) != 0) return fail("listen");

  sockaddr_storage bound{};
  socklen_t boundLength = sizeof(bound);
  if (::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0) return fail("getsockname");
  address_ = addressOf(bound, &port_);
  errorString_.clear();
  return true;
}

bool TcpListener::isTransient(int error) {
  switch (error) {
    case EINTR:
    case ECONNABORTED:
    case ENETDOWN:
    case EPROTO:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
    case EPERM:  // a firewall rule or a security module turned this one down
      return true;
    default:
      return false;
  }
}

std::optional<TcpListener::Accepted> TcpListener::accept() {
  sockaddr_storage peer{};
  socklen_t peerLength = sizeof(peer);
  const int injected = fault_ ? fault_() : 0;
  UniqueFd fd(injected != 0 ? -1
                            : ::accept4(fd_.get(), reinterpret_cast<sockaddr*>(&peer), &peerLength,
                                        SOCK_NONBLOCK | SOCK_CLOEXEC));
  if (!fd.isValid()) {
    const int error = injected != 0 ? injected : errno;
    lastAcceptError_ = error == EAGAIN || error == EWOULDBLOCK ? 0 : error;
    return std::nullopt;
  }
  lastAcceptError_ = 0;
  const int on = 1;
  // Each packet goes out as soon as it is written, as the client expects.
  ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  quint16 port = 0;
  QHostAddress address = addressOf(peer, &port);
  // A client of a listener on "any" reaches it over IPv6; its IPv4 address reads better.
  bool isIpv4 = false;
  const quint32 ipv4 = address.toIPv4Address(&isIpv4);
  if (isIpv4) address = QHostAddress(ipv4);
  return Accepted{std::move(fd), address, address.toString() + u':' + QString::number(port)};
}

}  // namespace yarnek::server
