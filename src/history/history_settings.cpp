#include "history/history_settings.h"

#include "history/settings_file.h"

#include <QUrl>

#include <array>
#include <utility>

namespace yarnek::history {
namespace {

constexpr std::int64_t kDay = 24LL * 60 * 60 * 1000;

// The words the file uses, in the enum's order; they never change meaning.
constexpr std::array<const char*, 4> kRetentionWords = {"ever", "year", "month", "week"};
constexpr std::array<std::int64_t, 4> kRetentionDays = {0, 365, 30, 7};

// Names come from the server and may hold anything, tabs and line breaks too.
QByteArray field(const QString& text) { return QUrl::toPercentEncoding(text); }
QString unfield(const QByteArray& bytes) { return QUrl::fromPercentEncoding(bytes); }

}  // namespace

std::optional<std::int64_t> retentionCutoff(Retention retention, std::int64_t now) {
  const auto index = static_cast<std::size_t>(retention);
  if (index == 0 || index >= kRetentionDays.size()) return std::nullopt;
  return now - kRetentionDays[index] * kDay;
}

HistorySettings::HistorySettings(QString path) : path_(std::move(path)) { readText(readSettingsFile(path_)); }

QString HistorySettings::filePath(const QString& userDataFolder) {
  return userDataFolder + QStringLiteral("/History Settings.txt");
}

void HistorySettings::setKeeping(bool on) {
  keeping_ = on;
  save();
}

void HistorySettings::setKeeping(const Conversation& conversation, bool on) {
  switchedOff_.removeAll(conversation);
  if (!on) switchedOff_.append(conversation);
  save();
}

void HistorySettings::setRetention(Retention retention) {
  retention_ = retention;
  save();
}

QByteArray HistorySettings::toText() const {
  QByteArray text = QByteArrayLiteral("keep ") + (keeping_ ? "on" : "off") + '\n';
  text += QByteArrayLiteral("keep-for ") + kRetentionWords[static_cast<std::size_t>(retention_)] + '\n';
  for (const Conversation& conversation : switchedOff_) {
    text += QByteArrayLiteral("off ") + (conversation.kind == ConversationKind::Room ? "room " : "peer ") +
            field(conversation.server) + ' ' + field(conversation.name) + '\n';
  }
  return text;
}

void HistorySettings::readText(const QByteArray& text) {
  for (const QByteArray& line : text.split('\n')) {
    const QList<QByteArray> words = line.trimmed().split(' ');
    if (words.size() == 2 && words[0] == "keep") {
      keeping_ = words[1] != "off";
    } else if (words.size() == 2 && words[0] == "keep-for") {
      for (std::size_t i = 0; i < kRetentionWords.size(); ++i) {
        if (words[1] == kRetentionWords[i]) retention_ = static_cast<Retention>(i);
      }
    } else if (words.size() == 4 && words[0] == "off" && (words[1] == "room" || words[1] == "peer")) {
      const Conversation conversation = words[1] == "room" ? Conversation::room(unfield(words[2]), unfield(words[3]))
                                                           : Conversation::peer(unfield(words[2]), unfield(words[3]));
      if (!switchedOff_.contains(conversation)) switchedOff_.append(conversation);
    }
  }
}

void HistorySettings::save() {
  if (path_.isEmpty()) return;
  saved_ = writeSettingsFile(path_, toText());
}

void forgetExpired(HistoryStore& store, const HistorySettings& settings, std::int64_t now) {
  if (const std::optional<std::int64_t> cutoff = retentionCutoff(settings.retention(), now)) {
    store.forgetShownBefore(*cutoff);
  }
}

}  // namespace yarnek::history
