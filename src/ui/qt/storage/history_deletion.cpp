#include "ui/qt/storage/history_deletion.h"

#include "history/settings_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace yarnek::storage {
namespace {

const QString kKind = QStringLiteral("kind");
const QString kServer = QStringLiteral("server");
const QString kPeer = QStringLiteral("peer");
const QString kName = QStringLiteral("name");
const QString kShownBefore = QStringLiteral("shownBefore");
const QString kConversation = QStringLiteral("conversation");
const QString kEverything = QStringLiteral("everything");
const QString kOlder = QStringLiteral("older");

QJsonObject toJson(const HistoryDeletion& deletion) {
  switch (deletion.kind) {
    case HistoryDeletion::Kind::Conversation:
      return {{kKind, kConversation},
              {kServer, deletion.conversation.server},
              {kPeer, deletion.conversation.kind == history::ConversationKind::Peer},
              {kName, deletion.conversation.name}};
    case HistoryDeletion::Kind::Everything:
      return {{kKind, kEverything}};
    case HistoryDeletion::Kind::ShownBefore:
      // As text: a double would round a time in milliseconds past 2^53.
      return {{kKind, kOlder}, {kShownBefore, QString::number(deletion.shownBefore)}};
  }
  return {};
}

bool fromJson(const QJsonObject& object, HistoryDeletion& deletion) {
  const QString kind = object.value(kKind).toString();
  if (kind == kConversation) {
    deletion.kind = HistoryDeletion::Kind::Conversation;
    deletion.conversation.server = object.value(kServer).toString();
    deletion.conversation.kind =
        object.value(kPeer).toBool() ? history::ConversationKind::Peer : history::ConversationKind::Room;
    deletion.conversation.name = object.value(kName).toString();
    return true;
  }
  if (kind == kEverything) {
    deletion.kind = HistoryDeletion::Kind::Everything;
    return true;
  }
  if (kind == kOlder) {
    bool ok = false;
    deletion.kind = HistoryDeletion::Kind::ShownBefore;
    deletion.shownBefore = object.value(kShownBefore).toString().toLongLong(&ok);
    return ok;
  }
  return false;
}

}  // namespace

QString waitingDeletionsPath(const QString& folder) { return folder + QStringLiteral("/deletions-waiting.json"); }

std::vector<HistoryDeletion> loadWaitingDeletions(const QString& folder) {
  std::vector<HistoryDeletion> deletions;
  for (const QJsonValue& value : QJsonDocument::fromJson(history::readSettingsFile(waitingDeletionsPath(folder))).array()) {
    HistoryDeletion deletion;
    // An order this program cannot read is left out; the others still hold.
    if (fromJson(value.toObject(), deletion)) deletions.push_back(deletion);
  }
  return deletions;
}

bool saveWaitingDeletions(const QString& folder, const std::vector<HistoryDeletion>& deletions) {
  const QString path = waitingDeletionsPath(folder);
  if (deletions.empty()) return !QFile::exists(path) || QFile::remove(path);
  QJsonArray array;
  for (const HistoryDeletion& deletion : deletions) array.append(toJson(deletion));
  return history::writeSettingsFile(path, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

}  // namespace yarnek::storage
