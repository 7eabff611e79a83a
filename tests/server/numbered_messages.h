#pragma once
// Runs of numbered room messages, for tests that send many: message i holds
// its number, then filler, and readers check them as they come, keeping
// nothing, so a lost or reordered message shows however long the run.

#include "chat_test_client.h"

#include <QString>

#include <chrono>
#include <vector>

namespace yarnek::test {

QString numberedMessage(int i, qsizetype size);

class NumberedMessageReader {
 public:
  NumberedMessageReader(ChatTestClient& client, QString sender, QString room, qsizetype size)
      : client_(&client), sender_(std::move(sender)), room_(std::move(room)), size_(size) {}

  // Takes what the client read so far, room messages checked and the rest
  // passed over; true once `count` messages arrived.
  bool readUpTo(int count);

  int received() const { return received_; }
  // The first event that was not the next message (cut short), or nothing.
  const QString& firstWrong() const { return firstWrong_; }

 private:
  ChatTestClient* client_;
  QString sender_;
  QString room_;
  qsizetype size_;
  int received_ = 0;
  QString firstWrong_;
};

// Lets events run until every reader has read `count` messages, or the
// timeout passes; true when they all did.
bool waitUntilAllRead(std::vector<NumberedMessageReader>& readers, int count, std::chrono::milliseconds timeout);

}  // namespace yarnek::test
