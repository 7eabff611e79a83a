#pragma once
// The people the user chose not to read: what an ignored nickname writes in
// a room or privately is never shown, never notifies, never counts as unread
// and is never kept. The server is never told (it has no word for it), so
// the ignored person sees no difference. Nicknames match after lower-casing,
// as everywhere. Kept in a small file of the user's own beside the history's
// settings, written at each change; a missing or unreadable file ignores
// nobody.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace yarnek {

class IgnoredNicknames {
 public:
  // Nobody, kept nowhere.
  IgnoredNicknames() = default;
  // Read from `path`; every change is written back to it.
  explicit IgnoredNicknames(QString path);

  static QString filePath(const QString& userDataFolder);

  bool holds(QStringView nickname) const;
  void setIgnored(const QString& nickname, bool ignored);
  // Lower-cased, in the order they were ignored.
  const QStringList& nicknames() const { return nicknames_; }

  // False if the last change could not be written (it holds until the program ends).
  bool saved() const { return saved_; }

  // The file's text, and the nicknames a text holds (one a line).
  QByteArray toText() const;
  void readText(const QByteArray& text);

 private:
  QString path_;  // empty: kept nowhere
  QStringList nicknames_;
  bool saved_ = true;
};

}  // namespace yarnek
