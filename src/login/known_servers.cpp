#include "login/known_servers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QUrl>

#include <unistd.h>

namespace yarnek {
namespace {

constexpr qint64 kMaxFileSize = 1024 * 1024;
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteOther | QFileDevice::ExeOther;
const QByteArray kNoPin = QByteArrayLiteral("-");
const QByteArray kHeader = QByteArrayLiteral(
    "# Servers that have spoken TLS to Yarnek Chat: a name, then the SHA-256 of the public key\n"
    "# trusted for it (base64), or - when the system's authorities vouched for its certificate.\n"
    "# Forget one with: yarnek-chat --forget-server NAME\n");

QList<KnownServer> readAll(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile() || info.size() > kMaxFileSize) return {};
  if (info.ownerId() != ::getuid()) {
    qWarning("yarnek: %s belongs to someone else and is not read", qUtf8Printable(path));
    return {};
  }
  QFile file(path);
  if (info.permissions() & kOthers) file.setPermissions(kOwnerOnly);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QList<KnownServer> servers;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.startsWith('#')) continue;
    const QList<QByteArray> words = line.trimmed().split(' ');
    if (words.size() != 2 || words[0].isEmpty()) continue;
    KnownServer server{QUrl::fromPercentEncoding(words[0]), {}};
    if (words[1] != kNoPin) {
      server.pinned = QByteArray::fromBase64(words[1]);
      if (server.pinned.size() != 32) continue;  // not a digest this program wrote
    }
    servers.append(server);
  }
  return servers;
}

bool writeAll(const QString& path, const QList<KnownServer>& servers) {
  QByteArray text = kHeader;
  for (const KnownServer& server : servers) {
    text += QUrl::toPercentEncoding(server.name) + ' ' +
            (server.pinned.isEmpty() ? kNoPin : server.pinned.toBase64()) + '\n';
  }
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && file.setPermissions(kOwnerOnly) && file.write(text) == text.size() &&
         file.commit();
}

}  // namespace

QString KnownServers::filePath(const QString& userDataFolder) {
  return userDataFolder + QStringLiteral("/Known Servers.txt");
}

std::optional<KnownServer> KnownServers::find(const QString& name) const {
  for (const KnownServer& server : readAll(path_)) {
    if (server.name == name) return server;
  }
  return std::nullopt;
}

bool KnownServers::remember(const KnownServer& server) {
  QList<KnownServer> servers = readAll(path_);
  servers.removeIf([&](const KnownServer& known) { return known.name == server.name; });
  servers.append(server);
  return writeAll(path_, servers);
}

bool KnownServers::forget(const QString& name) {
  QList<KnownServer> servers = readAll(path_);
  if (servers.removeIf([&](const KnownServer& known) { return known.name == name; }) == 0) return false;
  return writeAll(path_, servers);
}

}  // namespace yarnek
