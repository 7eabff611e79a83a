#include "login/server_address.h"

namespace yarnek {
namespace {

constexpr QStringView kTlsScheme = u"tls://";

}  // namespace

ServerAddress readServerAddress(const QString& typed) {
  const QString trimmed = typed.trimmed();
  if (!trimmed.startsWith(kTlsScheme, Qt::CaseInsensitive)) return {typed, false};
  QString host = trimmed.mid(kTlsScheme.size()).trimmed();
  while (host.endsWith(u'/')) host.chop(1);
  // An IPv6 address is written in brackets after a scheme; the socket and
  // the plain field take it bare.
  if (host.size() > 2 && host.startsWith(u'[') && host.endsWith(u']')) host = host.mid(1, host.size() - 2);
  return {host, true};
}

QString knownServerName(const QString& host) { return host.trimmed().toLower(); }

}  // namespace yarnek
