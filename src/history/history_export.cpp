#include "history/history_export.h"

#include <QDateTime>
#include <QSaveFile>

#include <memory>

namespace yarnek::history {
namespace {

constexpr int kPageLines = 1000;

struct Export {
  HistoryStore& store;
  Conversation conversation;
  QTimeZone zone;
  std::function<void(bool)> done;
  QSaveFile file;
  bool ok = true;
};

void exportAfter(const std::shared_ptr<Export>& job, std::int64_t afterId) {
  job->store.pageAfter(job->conversation, afterId, kPageLines, [job](HistoryPage page) {
    QByteArray text;
    for (const KeptLine& line : page.lines) text += exportedLine(line, job->zone).toUtf8() + '\n';
    job->ok = job->ok && job->file.write(text) == text.size();
    if (job->ok && page.hasLater && !page.lines.isEmpty()) return exportAfter(job, page.lines.last().id);
    const bool written = job->ok && job->file.commit();
    if (!written) job->file.cancelWriting();
    job->done(written);
  });
}

}  // namespace

QString exportedLine(const KeptLine& line, const QTimeZone& zone) {
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(line.shownAt, zone);
  // A line break inside the text would make the rest look like a line of its own.
  QString text = line.text;
  text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
  return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("  ") + text;
}

void exportConversation(HistoryStore& store, const Conversation& conversation, const QString& path,
                        const QTimeZone& zone, std::function<void(bool)> done) {
  auto job = std::shared_ptr<Export>(new Export{store, conversation, zone, std::move(done), QSaveFile(path), true});
  if (!job->file.open(QIODevice::WriteOnly) ||
      !job->file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    job->done(false);
    return;
  }
  exportAfter(job, 0);
}

}  // namespace yarnek::history
