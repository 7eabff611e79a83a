// What the logic relies on from every rich-text box it is given, whichever
// widget stands behind it: text() reads line breaks back as CR LF and its
// length is textLength(); in the compose box, the insertion point counts a
// line break as two.

#include "ui/qt/windows/rich_text_box.h"
#include "ui/qt/transcript/transcript_view.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace yarnek::qtui {
namespace {

template <typename Box>
std::unique_ptr<Box> makeBox();
template <>
std::unique_ptr<QtRichTextBox> makeBox() {
  return std::make_unique<QtRichTextBox>();
}
template <>
std::unique_ptr<TranscriptView> makeBox() {
  return std::make_unique<TranscriptView>();
}

template <typename Box>
class RichTextBoxContract : public ::testing::Test {};
using Boxes = ::testing::Types<QtRichTextBox, TranscriptView>;
TYPED_TEST_SUITE(RichTextBoxContract, Boxes);

TYPED_TEST(RichTextBoxContract, LineBreaksReadBackAsCrLfAndTheLengthMatches) {
  struct Case {
    std::vector<QString> pieces;
    QString text;
  };
  const Case cases[] = {
      {{}, QString()},
      {{QStringLiteral("a\r\nb")}, QStringLiteral("a\r\nb")},
      {{QStringLiteral("a\nb"), QStringLiteral("\rc")}, QStringLiteral("a\r\nb\r\nc")},
      {{QStringLiteral("\r\n\r\n"), QStringLiteral("x\r\n")}, QStringLiteral("\r\n\r\nx\r\n")},
      {{QStringLiteral("a\r"), QStringLiteral("\nb")}, QStringLiteral("a\r\n\r\nb")},  // split CR LF: two breaks
      {{QStringLiteral("\n\r")}, QStringLiteral("\r\n\r\n")},                          // LF CR: two breaks
      {{QStringLiteral("tab\there"), QStringLiteral(" \u20ac\u00a5")}, QStringLiteral("tab\there \u20ac\u00a5")},
      // A line that starts in one byte a character and needs two halfway.
      {{QStringLiteral("caf\u00e9 "), QStringLiteral("\u20ac5"), QStringLiteral(" \u00e9")},
       QStringLiteral("caf\u00e9 \u20ac5 \u00e9")},
      {{QStringLiteral("\u4e2d\r\nplain")}, QStringLiteral("\u4e2d\r\nplain")},
  };
  for (const Case& c : cases) {
    const auto box = makeBox<TypeParam>();
    for (const QString& piece : c.pieces) {
      box->setSelStart(box->textLength());
      box->setSelText(piece);
    }
    EXPECT_EQ(box->text(), c.text);
    EXPECT_EQ(box->textLength(), c.text.size()) << c.text.toStdString();
  }
}

// Only the compose box takes an insertion point inside its text: a
// transcript only ever grows at its end.
TEST(RichTextBox, SelStartInsideTheTextCountsLineBreaksAsTwo) {
  struct Case {
    qsizetype position;
    QString text;
  };
  const Case cases[] = {
      {0, QStringLiteral("Xab\r\ncd")}, {2, QStringLiteral("abX\r\ncd")}, {3, QStringLiteral("abX\r\ncd")},
      {4, QStringLiteral("ab\r\nXcd")}, {5, QStringLiteral("ab\r\ncXd")}, {6, QStringLiteral("ab\r\ncdX")},
      {99, QStringLiteral("ab\r\ncdX")}, {-1, QStringLiteral("Xab\r\ncd")},
  };
  for (const Case& c : cases) {
    const auto box = makeBox<QtRichTextBox>();
    box->setSelText(QStringLiteral("ab\r\ncd"));
    box->setSelStart(c.position);
    box->setSelText(QStringLiteral("X"));
    EXPECT_EQ(box->text(), c.text) << "position " << c.position;
    EXPECT_EQ(box->textLength(), c.text.size());
  }
}

}  // namespace
}  // namespace yarnek::qtui
