#pragma once
// What the user chose to keep: history as a whole, each room and
// conversation, and for how long. Kept in a small file of its own in the
// user's data folder, the user's alone, written at each change; a file that
// is missing or unreadable means the defaults (everything kept for ever), so
// a new user keeps history without being asked.

#include "history/history_store.h"
#include "history/kept_line.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace yarnek::history {

enum class Retention : std::uint8_t { Forever, Year, Month, Week };

// Lines shown before the moment returned (ms since the epoch) are older than
// `retention` keeps at `now`; nothing for Forever.
std::optional<std::int64_t> retentionCutoff(Retention retention, std::int64_t now);

class HistorySettings {
 public:
  // The defaults, kept nowhere.
  HistorySettings() = default;
  // Read from `path`; every change is written back to it.
  explicit HistorySettings(QString path);

  static QString filePath(const QString& userDataFolder);

  // Whether a line shown in `conversation` now is kept.
  bool keeps(const Conversation& conversation) const { return keeping_ && !isSwitchedOff(conversation); }

  bool keeping() const { return keeping_; }
  void setKeeping(bool on);
  // The conversation's own switch, whatever the switch for everything says.
  bool isSwitchedOff(const Conversation& conversation) const { return switchedOff_.contains(conversation); }
  void setKeeping(const Conversation& conversation, bool on);
  const QList<Conversation>& switchedOff() const { return switchedOff_; }

  Retention retention() const { return retention_; }
  void setRetention(Retention retention);

  // False if the last change could not be written (it holds until the program ends).
  bool saved() const { return saved_; }

  // The file's text, and the settings a text holds (lines it does not know are passed over).
  QByteArray toText() const;
  void readText(const QByteArray& text);

 private:
  void save();

  QString path_;  // empty: kept nowhere
  bool keeping_ = true;
  QList<Conversation> switchedOff_;
  Retention retention_ = Retention::Forever;
  bool saved_ = true;
};

// Forgets the lines older than `settings` keep, as of `now` (ms since the epoch).
void forgetExpired(HistoryStore& store, const HistorySettings& settings, std::int64_t now);

}  // namespace yarnek::history
