#include "protocol/windows1252.h"

#include "protocol_test_support.h"

#include <gtest/gtest.h>

#include <array>

namespace yarnek {
namespace {

// What bytes 80-9F stand for; the five undefined bytes (81 8D 8F 90 9D) stand
// for the C1 control of the same number so nothing is lost on the way through.
constexpr std::array<char16_t, 32> kExpected80To9F = {
    u'€',    0x0081, u'‚', u'ƒ', u'„', u'…', u'†', u'‡',
    u'ˆ',    u'‰',   u'Š', u'‹', u'Œ', 0x008D, u'Ž', 0x008F,
    0x0090,  u'‘',   u'’', u'“', u'”', u'•', u'–', u'—',
    u'˜',    u'™',   u'š', u'›', u'œ', 0x009D, u'ž', u'Ÿ',
};

char16_t expectedCharFor(int byte) {
  return (byte >= 0x80 && byte < 0xA0) ? kExpected80To9F[byte - 0x80] : char16_t(byte);
}

TEST(Windows1252, EveryByteDecodesToItsCharacterAndBack) {
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(char(b));

  const QString text = decodeWindows1252(all);
  ASSERT_EQ(text.size(), 256);
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(text[b].unicode(), expectedCharFor(b)) << "byte " << b;
    EXPECT_EQ(encodeWindows1252(QString(QChar(expectedCharFor(b)))), QByteArray(1, char(b))) << "byte " << b;
  }
  EXPECT_EQ(encodeWindows1252(text), all);
  EXPECT_TRUE(isWindows1252Encodable(text));
}

TEST(Windows1252, AppendDecodedKeepsWhatIsThere) {
  QString out = QStringLiteral("ab");
  appendDecodedWindows1252(QByteArray("\xA5\x80" "c"), out);
  EXPECT_EQ(out, QStringLiteral("ab\u00A5\u20ACc"));
}

struct UnencodableCase {
  const char* name;
  QString text;
  QByteArray bytes;
};

TEST(Windows1252, CharactersWithoutAByteBecomeOneQuestionMarkEach) {
  const UnencodableCase cases[] = {
      // U+0080 is a C1 control whose byte is taken by the euro sign.
      {"C1 control without byte", QString(QChar(0x0080)), "?"},
      {"Latin Extended", QStringLiteral("a\u0101b"), "a?b"},
      {"CJK", QStringLiteral("\u4E2D\u6587"), "??"},
      {"surrogate pair is one character", QStringLiteral("a\U0001F600b"), "a?b"},
      {"lone high surrogate", QString(QChar(0xD83D)) + u'x', "?x"},
      {"lone low surrogate", QString(QChar(0xDE00)), "?"},
  };
  for (const UnencodableCase& c : cases) {
    EXPECT_EQ(encodeWindows1252(c.text), c.bytes) << c.name;
    EXPECT_FALSE(isWindows1252Encodable(c.text)) << c.name;
    EXPECT_EQ(windows1252RoundTrip(c.text), QString::fromLatin1(c.bytes)) << c.name;
  }
}

}  // namespace
}  // namespace yarnek
