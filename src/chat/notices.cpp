#include "chat/notices.h"

#include <algorithm>

namespace yarnek::notices {
namespace {

QString count(qint64 number, const char* one, const char* many) {
  return QString::number(number) + u' ' + QLatin1String(number == 1 ? one : many);
}

// "42 seconds", "3 minutes 5 seconds", "2 hours 1 minute": the two largest units.
QString durationText(std::chrono::seconds away) {
  const qint64 total = std::max<qint64>(away.count(), 0);
  const qint64 hours = total / 3600;
  const qint64 minutes = total / 60 % 60;
  const qint64 seconds = total % 60;
  if (hours > 0) return count(hours, "hour", "hours") + u' ' + count(minutes, "minute", "minutes");
  if (minutes > 0) return count(minutes, "minute", "minutes") + u' ' + count(seconds, "second", "seconds");
  return count(seconds, "second", "seconds");
}

}  // namespace

QString messageNotDelivered(const QString& message) {
  return QStringLiteral("The message \"") + message +
         QStringLiteral("\" was not sent: the connection was lost before the server received it.");
}

QString connectionBack(std::chrono::seconds away) {
  return QStringLiteral("Connected again after ") + durationText(away) +
         QStringLiteral(". What was written meanwhile did not reach you.");
}

QString roomGone(const QString& room) {
  return QStringLiteral("The room \"") + room +
         QStringLiteral("\" is no longer on the server, so you are in no room now and nothing you send here "
                        "will arrive. Pick a room from the room list to go on.");
}

QString ignoring(const QString& nickname) {
  return QStringLiteral("You are ignoring ") + nickname +
         QStringLiteral(": what they write to the room or to you is not shown. They are not told.");
}

QString noLongerIgnoring(const QString& nickname) {
  return QStringLiteral("You are no longer ignoring ") + nickname +
         QStringLiteral(". What they wrote meanwhile is not shown.");
}

QString historyCondition(history::HistoryCondition condition) {
  switch (condition) {
    case history::HistoryCondition::Writing:
      return QStringLiteral("The history is being kept again.");
    case history::HistoryCondition::MovedAside:
      return QStringLiteral(
          "The history file was damaged, so it was put aside and a new one was started. What is said from now "
          "on is kept in the new one.");
    case history::HistoryCondition::NewerVersion:
      return QStringLiteral(
          "The history file was written by a newer version of Yarnek Chat. This version can read it but not add "
          "to it, so nothing new is kept.");
    case history::HistoryCondition::Locked:
      return QStringLiteral(
          "Another copy of Yarnek Chat is busy with the history file. New lines wait, and are kept as soon as it "
          "is free.");
    case history::HistoryCondition::DiskFull:
      return QStringLiteral("The disk is full. New lines wait, and are kept as soon as there is room.");
    case history::HistoryCondition::Unwritable:
      return QStringLiteral(
          "The history folder cannot be written to. New lines wait, and are kept as soon as it can be.");
  }
  return {};
}

}  // namespace yarnek::notices
