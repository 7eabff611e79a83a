#pragma once
// How many connections each client address holds, so that one host cannot
// take every descriptor the server has. An IPv6 client is counted by its
// address's first 64 bits, its network, since one machine may take any
// number of addresses in it. Loopback clients may be left uncounted: a
// local TLS terminator or proxy makes every client come from there.

#include "server/session_id.h"

#include <QHash>
#include <QHostAddress>

#include <optional>

namespace yarnek::server {

class ConnectionsPerAddress {
 public:
  // `limit` is one or more.
  ConnectionsPerAddress(qsizetype limit, bool countLoopback) : limit_(limit), countLoopback_(countLoopback) {}

  // Counts the session `id` from `address` in, or false when that address
  // holds the limit already.
  bool admit(SessionId id, const QHostAddress& address);
  // The session has closed.
  void release(SessionId id);

  qsizetype limit() const { return limit_; }

 private:
  // What the address is counted as; nothing where it is not counted.
  std::optional<QHostAddress> counted(const QHostAddress& address) const;

  qsizetype limit_;
  bool countLoopback_;
  QHash<QHostAddress, qsizetype> counts_;
  QHash<SessionId, QHostAddress> countedAs_;  // only the sessions counted
};

}  // namespace yarnek::server
