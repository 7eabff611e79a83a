/*
 * Converts between UTF-16 text and Windows-1252 bytes. Both directions share one table for bytes
 * 0x80 to 0x9F, decoding by index and encoding by search, while all other bytes equal their
 * character's number. The round trip and the encodable test rest on the same mapping, so they
 * agree with what encoding really produces.
 */
#include "protocol/windows1252.h"

#include <array>

namespace yarnek {
namespace {

// Bytes 0x80-0x9F; the undefined ones map to the C1 control of the same number.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char kNoByte = '?';

// The byte for one UTF-16 unit, or -1 when it has none.
int byteFor(char16_t c) {
  // U+0080 to U+009F must go through the table: U+0081 is found there, but U+0080 has no byte,
  // since 0x80 belongs to the euro sign.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == c) return 0x80 + i;
  }
  return -1;
}

char16_t charFor(unsigned char b) {
  return (b >= 0x80 && b < 0xA0) ? kHighControls[b - 0x80] : char16_t(b);
}

}  // namespace

void appendDecodedWindows1252(QByteArrayView bytes, QString& out) {
  const qsizetype base = out.size();
  out.resize(base + bytes.size());
  QChar* dst = out.data() + base;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    dst[i] = QChar(charFor(static_cast<unsigned char>(bytes[i])));
  }
}

QString decodeWindows1252(QByteArrayView bytes) {
  QString out;
  appendDecodedWindows1252(bytes, out);
  return out;
}

QByteArray encodeWindows1252(QStringView text) {
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    // An unpaired surrogate falls through to byteFor, finds no byte and also becomes one "?".
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
      ++i;  // one character, one "?"
      out.append(kNoByte);
      continue;
    }
    const int b = byteFor(c);
    out.append(b < 0 ? kNoByte : char(b));
  }
  return out;
}

QString windows1252RoundTrip(QStringView text) {
  return decodeWindows1252(encodeWindows1252(text));
}

// A typed "?" passes, so this tells it apart from a replacement, which the encoded bytes cannot.
bool isWindows1252Encodable(QStringView text) {
  for (QChar c : text) {
    if (byteFor(c.unicode()) < 0) return false;
  }
  return true;
}

}  // namespace yarnek
