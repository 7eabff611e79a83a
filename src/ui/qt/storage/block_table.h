#pragma once
// The block table's rows and their words in the index beside it, as the
// writer adds them and the erasures take them away or write again what is
// left of them. The index is contentless: it forgets a block only when told
// the very words it was given, which blockText makes again from the block.

#include "ui/qt/storage/line_block.h"
#include "ui/qt/storage/sqlite_connection.h"

#include <QByteArrayView>

#include <cstdint>

namespace yarnek::storage {

// The word the index's conversation column holds for a block of this conversation.
QByteArray conversationWord(std::int64_t conversation);

class BlockTable {
 public:
  // Prepares the statements on `db`, which outlives the table; the SQLite result code.
  int prepare(const Connection& db);

  // Each returns the SQLite result code.
  int insert(std::int64_t id, std::int64_t conversation, const BlockBuilder& block);
  int index(std::int64_t id, std::int64_t conversation, QByteArrayView lines);
  int unindex(std::int64_t id, std::int64_t conversation, QByteArrayView lines);

 private:
  Statement insert_;
  Statement index_;
  Statement unindex_;
};

}  // namespace yarnek::storage
