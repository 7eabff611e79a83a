#pragma once
// What the login window's server field asks for: a plain host, passed on
// exactly as typed, or "tls://host", a connection over TLS to that host.

#include <QString>

namespace yarnek {

struct ServerAddress {
  QString host;
  bool secure = false;
};

// "tls://" in any case asks for TLS; the host is what follows, without
// surrounding spaces, a trailing slash or the brackets of an IPv6 address.
// Anything else is a plain host, as typed.
ServerAddress readServerAddress(const QString& typed);

// The name a server is known under for its TLS record: the host without
// surrounding spaces, in lower case, so that "Example.org " and
// "tls://example.org" are the same server.
QString knownServerName(const QString& host);

}  // namespace yarnek
