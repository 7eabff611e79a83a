#include "ui/qt/storage/line_block.h"

#include <algorithm>
#include <cstring>

namespace yarnek::storage {
namespace {

constexpr unsigned kOwnBit = 0x08;
constexpr unsigned kSameNicknameBit = 0x10;
constexpr unsigned kKindMask = 0x07;

void putVarint(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

class Reader {
 public:
  explicit Reader(QByteArrayView blob) : at_(blob.data()), end_(blob.data() + blob.size()) {}
  bool atEnd() const { return at_ == end_; }

  bool varint(std::uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 64 && at_ != end_; shift += 7) {
      const auto byte = static_cast<unsigned char>(*at_++);
      value |= std::uint64_t(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) return true;
    }
    return false;
  }
  bool byte(unsigned& value) {
    if (at_ == end_) return false;
    value = static_cast<unsigned char>(*at_++);
    return true;
  }
  bool bytes(QByteArrayView& value) {
    std::uint64_t size = 0;
    if (!varint(size) || size > std::uint64_t(end_ - at_)) return false;
    value = QByteArrayView(at_, static_cast<qsizetype>(size));
    at_ += size;
    return true;
  }
  bool text(QString& value) {
    QByteArrayView utf8;
    if (!bytes(utf8)) return false;
    value = QString::fromUtf8(utf8);
    return true;
  }

 private:
  const char* at_;
  const char* end_;
};

}  // namespace

void BlockBuilder::appendText(const QString& text) {
  // Chat is mostly ASCII, whose UTF-8 is its characters narrowed: its length
  // is known first, and one pass both narrows and checks it.
  const std::size_t at = bytes_.size();
  putVarint(bytes_, std::uint64_t(text.size()));
  const std::size_t textAt = bytes_.size();
  bytes_.resize(textAt + std::size_t(text.size()));
  const QChar* from = text.constData();
  char* to = bytes_.data() + textAt;
  char16_t seen = 0;  // every character ORed: ASCII while below 0x80
  for (qsizetype i = 0; i < text.size(); ++i) {
    seen |= from[i].unicode();
    to[i] = static_cast<char>(from[i].unicode());
  }
  if (seen < 0x80) return;
  bytes_.resize(at);
  appendEncoded(text);
}

void BlockBuilder::appendEncoded(const QString& text) {
  // The length goes first, so the text is encoded straight into the block
  // and its length written into the room left for it.
  const qsizetype most = utf8_.requiredSpace(text.size());
  std::string length;
  putVarint(length, std::uint64_t(most));
  const std::size_t at = bytes_.size();
  bytes_.resize(at + length.size() + std::size_t(most));
  char* start = bytes_.data() + at + length.size();
  const char* end = utf8_.appendToBuffer(start, text);
  const auto size = std::uint64_t(end - start);
  length.clear();
  putVarint(length, size);
  const std::size_t room = bytes_.size() - at - std::size_t(most);
  if (length.size() < room) std::memmove(start - room + length.size(), start, std::size_t(size));
  std::memcpy(bytes_.data() + at, length.data(), length.size());
  bytes_.resize(at + length.size() + std::size_t(size));
}

void BlockBuilder::append(const history::KeptLineRef& line) {
  appendLine(line.shownAt, line.kind, line.own, line.nickname, line.text);
}

void BlockBuilder::append(const BlockLine& line) {
  appendLine(line.shownAt, line.kind, line.own, line.nickname, line.text);
}

void BlockBuilder::appendLine(std::int64_t shownAt, history::LineKind kind, bool own, const QString& nickname,
                              const QString& text) {
  const std::int64_t delta = shownAt - lastShown_;
  putVarint(bytes_, (std::uint64_t(delta) << 1) ^ std::uint64_t(delta >> 63));
  lastShown_ = shownAt;
  earliest_ = lines_ == 0 ? shownAt : std::min(earliest_, shownAt);
  latest_ = lines_ == 0 ? shownAt : std::max(latest_, shownAt);
  const bool sameNickname = lines_ > 0 && nickname == lastNickname_;
  bytes_.push_back(static_cast<char>((static_cast<unsigned>(kind) & kKindMask) | (own ? kOwnBit : 0) |
                                     (sameNickname ? kSameNicknameBit : 0)));
  if (!sameNickname) {
    appendText(nickname);
    lastNickname_ = nickname;
  }
  appendText(text);
  ++lines_;
}

bool forEachLine(QByteArrayView blob, const std::function<bool(int, const BlockLine&)>& each) {
  Reader reader(blob);
  BlockLine line;
  for (int index = 0; !reader.atEnd(); ++index) {
    std::uint64_t delta = 0;
    unsigned flags = 0;
    if (!reader.varint(delta) || !reader.byte(flags)) return false;
    line.shownAt += static_cast<std::int64_t>((delta >> 1) ^ (~(delta & 1) + 1));
    line.kind = static_cast<history::LineKind>(flags & kKindMask);
    line.own = (flags & kOwnBit) != 0;
    if ((flags & kSameNicknameBit) == 0 && !reader.text(line.nickname)) return false;
    if (!reader.text(line.text)) return false;
    if (!each(index, line)) return true;
  }
  return true;
}

QByteArray blockText(QByteArrayView blob) {
  // Straight from the block's bytes: the texts are never decoded.
  QByteArray text;
  text.reserve(blob.size());
  Reader reader(blob);
  while (!reader.atEnd()) {
    std::uint64_t delta = 0;
    unsigned flags = 0;
    QByteArrayView nickname;
    QByteArrayView line;
    if (!reader.varint(delta) || !reader.byte(flags)) break;
    if ((flags & kSameNicknameBit) == 0 && !reader.bytes(nickname)) break;
    if (!reader.bytes(line)) break;
    if (!text.isEmpty()) text += '\n';
    text += line;
  }
  return text;
}

}  // namespace yarnek::storage
