#include "server/net/connections_per_address.h"

namespace yarnek::server {

std::optional<QHostAddress> ConnectionsPerAddress::counted(const QHostAddress& address) const {
  bool isIpv4 = false;
  const quint32 ipv4 = address.toIPv4Address(&isIpv4);  // IPv4-mapped ones too
  const QHostAddress plain = isIpv4 ? QHostAddress(ipv4) : address;
  if (!countLoopback_ && plain.isLoopback()) return std::nullopt;
  if (isIpv4) return plain;
  Q_IPV6ADDR network = address.toIPv6Address();
  for (int i = 8; i < 16; ++i) network[i] = 0;
  return QHostAddress(network);
}

bool ConnectionsPerAddress::admit(SessionId id, const QHostAddress& address) {
  const std::optional<QHostAddress> key = counted(address);
  if (!key) return true;
  qsizetype& count = counts_[*key];  // a limit of one or more leaves no zero behind
  if (count >= limit_) return false;
  ++count;
  countedAs_.insert(id, *key);
  return true;
}

void ConnectionsPerAddress::release(SessionId id) {
  const auto session = countedAs_.constFind(id);
  if (session == countedAs_.cend()) return;
  const auto count = counts_.find(*session);
  if (--*count == 0) counts_.erase(count);
  countedAs_.erase(session);
}

}  // namespace yarnek::server
