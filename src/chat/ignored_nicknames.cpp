#include "chat/ignored_nicknames.h"

#include "history/settings_file.h"

#include <QUrl>

#include <utility>

namespace yarnek {

IgnoredNicknames::IgnoredNicknames(QString path) : path_(std::move(path)) {
  readText(history::readSettingsFile(path_));
}

QString IgnoredNicknames::filePath(const QString& userDataFolder) {
  return userDataFolder + QStringLiteral("/Ignored Nicknames.txt");
}

bool IgnoredNicknames::holds(QStringView nickname) const { return nicknames_.contains(nickname.toString().toLower()); }

void IgnoredNicknames::setIgnored(const QString& nickname, bool ignored) {
  const QString name = nickname.toLower();
  if (name.isEmpty() || nicknames_.contains(name) == ignored) return;
  if (ignored) nicknames_.append(name);
  else nicknames_.removeAll(name);
  if (!path_.isEmpty()) saved_ = history::writeSettingsFile(path_, toText());
}

// Nicknames come from the server and may hold anything, line breaks too.
QByteArray IgnoredNicknames::toText() const {
  QByteArray text;
  for (const QString& nickname : nicknames_) text += QUrl::toPercentEncoding(nickname) + '\n';
  return text;
}

void IgnoredNicknames::readText(const QByteArray& text) {
  for (const QByteArray& line : text.split('\n')) {
    const QString nickname = QUrl::fromPercentEncoding(line.trimmed()).toLower();
    if (!nickname.isEmpty() && !nicknames_.contains(nickname)) nicknames_.append(nickname);
  }
}

}  // namespace yarnek
