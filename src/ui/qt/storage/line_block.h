#pragma once
// Lines of one conversation kept together as one row: a run of consecutive
// lines packed into a blob, so that keeping a line costs an append to a
// buffer and the file a row (and an index entry) per run rather than per line.
//
// Each line is: the time it was shown, as the difference from the line
// before (zigzag varint); a byte with its kind, whether it is the user's own
// and whether its nickname is the line before's; the nickname unless it is
// (varint length, UTF-8); the text (varint length, UTF-8).

#include "history/kept_line.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringEncoder>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace yarnek::storage {

// One line as a block holds it: everything but its id and its conversation.
struct BlockLine {
  std::int64_t shownAt = 0;
  history::LineKind kind = history::LineKind::Message;
  bool own = false;
  QString nickname;
  QString text;
};

class BlockBuilder {
 public:
  // A block holds at most this many lines or bytes: a page back or a search
  // decodes a few thousand bytes at most to find its lines.
  static constexpr int kMostLines = 200;
  static constexpr std::size_t kMostBytes = 16 * 1024;

  void append(const history::KeptLineRef& line);
  void append(const BlockLine& line);
  bool full() const { return lines_ >= kMostLines || bytes_.size() >= kMostBytes; }

  const std::string& bytes() const { return bytes_; }
  int lines() const { return lines_; }
  // The earliest and the latest time a line of the block was shown (a
  // clock set back can put a later line first), for finding the blocks that
  // a moment splits without reading them.
  std::int64_t earliest() const { return earliest_; }
  std::int64_t latest() const { return latest_; }

 private:
  void appendLine(std::int64_t shownAt, history::LineKind kind, bool own, const QString& nickname, const QString& text);
  void appendText(const QString& text);
  void appendEncoded(const QString& text);

  std::string bytes_;
  int lines_ = 0;
  std::int64_t lastShown_ = 0;
  std::int64_t earliest_ = 0;
  std::int64_t latest_ = 0;
  QString lastNickname_;
  QStringEncoder utf8_{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

// Calls `each` with the block's lines in order, with their index in it, until
// it returns false. False if the blob ends in the middle of a line.
bool forEachLine(QByteArrayView blob, const std::function<bool(int, const BlockLine&)>& each);

// The lines' texts, one a line, in UTF-8 as the block holds them: what the
// words index reads of a block.
QByteArray blockText(QByteArrayView blob);

}  // namespace yarnek::storage
