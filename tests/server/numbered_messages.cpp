#include "numbered_messages.h"

#include "wait_until.h"

namespace yarnek::test {

QString numberedMessage(int i, qsizetype size) {
  QString text = QString::number(i) + u':';
  // The size covers number and colon too: i = 12 with size 5 gives "12:xx".
  return text + QString(size - text.size(), u'x');
}

bool NumberedMessageReader::readUpTo(int count) {
  for (const QString& event : client_->take()) {
    if (!event.startsWith(u"RoomMessage ")) continue;  // people coming and going
    const QString expected = QStringLiteral("RoomMessage ") + sender_ + u'|' + numberedMessage(received_, size_) + u'|' + room_;
    if (firstWrong_.isEmpty() && event != expected) firstWrong_ = event.left(60);
    ++received_;
  }
  return received_ >= count;
}

bool waitUntilAllRead(std::vector<NumberedMessageReader>& readers, int count, std::chrono::milliseconds timeout) {
  return waitUntil(
      [&] {
        bool done = true;
        for (NumberedMessageReader& reader : readers) done = reader.readUpTo(count) && done;
        return done;
      },
      timeout);
}

}  // namespace yarnek::test
