#pragma once
// The servers that have spoken TLS to this user's client, kept in a file of
// the user's data folder that only the user may read or change: each with
// the public key the user trusted for it, or with none when the system's
// authorities vouched for its certificate. A server listed here is never
// talked to in plain text, and one with a key only with that key, until the
// user forgets it.
//
// The file is read afresh at each question, so a server forgotten from the
// command line while the program runs is forgotten at its next connect.

#include <QByteArray>
#include <QString>

#include <optional>

namespace yarnek {

struct KnownServer {
  QString name;       // knownServerName()
  QByteArray pinned;  // SHA-256 of the trusted public key; empty: the authorities vouched for it
};

class KnownServers {
 public:
  // The file in `userDataFolder`.
  static QString filePath(const QString& userDataFolder);

  explicit KnownServers(QString path) : path_(std::move(path)) {}

  // A file that others may change cannot be told from one an attacker
  // wrote: one of another owner is not read at all, and one of the user's
  // own that others could write is closed to them before it is read.
  std::optional<KnownServer> find(const QString& name) const;
  // Adds or replaces the server's entry. False when the file could not be written.
  bool remember(const KnownServer& server);
  // False when the server was not known or the file could not be written.
  bool forget(const QString& name);

 private:
  QString path_;
};

}  // namespace yarnek
