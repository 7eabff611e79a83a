// When two names are one to a reader, and which invisible or look-alike
// nicknames are refused, for every character a client's codec could bring,
// not only the ones Windows-1252 has a byte for.

#include "qt_printers.h"
#include "server/nickname_rules.h"

#include <gtest/gtest.h>

namespace yarnek::server {
namespace {

// A name, and what a rule makes of it.
struct NameCase {
  const char* name;
  QString written;
  QString expected;
};

void PrintTo(const NameCase& nameCase, std::ostream* out) { *out << nameCase.name; }

class FoldedName : public ::testing::TestWithParam<NameCase> {};

TEST_P(FoldedName, IsWhatAReaderTellsApart) { EXPECT_EQ(foldedName(GetParam().written), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, FoldedName,
    ::testing::Values(
        NameCase{"Plain", QStringLiteral("alice"), QStringLiteral("alice")},
        NameCase{"Capitals", QStringLiteral("ALice"), QStringLiteral("alice")},
        NameCase{"AccentedCapitals", QStringLiteral("\u00C9LO\u00CFSE"), QStringLiteral("\u00E9lo\u00EFse")},
        NameCase{"RunOfSpaces", QStringLiteral("al  ice"), QStringLiteral("al ice")},
        NameCase{"NoBreakSpace", QStringLiteral("al\u00A0ice"), QStringLiteral("al ice")},
        NameCase{"MixedBlanks", QStringLiteral("al \u00A0\u2003\u3000ice"), QStringLiteral("al ice")},
        NameCase{"BlanksAtTheEnds", QStringLiteral("\u00A0 alice\u2009"), QStringLiteral("alice")},
        NameCase{"SoftHyphen", QStringLiteral("al\u00ADice\u00AD"), QStringLiteral("alice")},
        NameCase{"ZeroWidthCharacters", QStringLiteral("\uFEFFal\u200Bi\u200C\u200Dc\u2060e"), QStringLiteral("alice")},
        NameCase{"DirectionControls", QStringLiteral("\u202Ealice\u202C\u200E"), QStringLiteral("alice")},
        NameCase{"InvisibleBetweenBlanks", QStringLiteral("al \u00AD ice"), QStringLiteral("al ice")},
        // A format character beyond the 16-bit range: a language tag.
        NameCase{"SupplementaryFormatCharacter", QStringLiteral("alice\U000E0001"), QStringLiteral("alice")},
        NameCase{"SupplementaryLetterKept", QStringLiteral("a\U0001D49C"), QStringLiteral("a\U0001D49C")},
        NameCase{"OnlyBlanksAndInvisibles", QStringLiteral(" \u00AD\u00A0"), QString()},
        // A hyphen a reader sees stays.
        NameCase{"HyphenIsVisible", QStringLiteral("al-ice"), QStringLiteral("al-ice")}),
    [](const auto& info) { return std::string(info.param.name); });

class NicknameRefusal : public ::testing::TestWithParam<NameCase> {};

TEST_P(NicknameRefusal, SaysWhy) { EXPECT_EQ(nicknameRefusal(GetParam().written), GetParam().expected); }

const QString kInvisible = QStringLiteral("holds an invisible character");
const QString kBlankAtAnEnd = QStringLiteral("begins or ends with a blank");

INSTANTIATE_TEST_SUITE_P(
    Cases, NicknameRefusal,
    ::testing::Values(
        NameCase{"ZeroWidthSpace", QStringLiteral("al\u200Bice"), kInvisible},
        NameCase{"ZeroWidthJoiner", QStringLiteral("alice\u200D"), kInvisible},
        NameCase{"ByteOrderMark", QStringLiteral("\uFEFFalice"), kInvisible},
        NameCase{"RightToLeftOverride", QStringLiteral("\u202Eecila"), kInvisible},
        NameCase{"LanguageTag", QStringLiteral("alice\U000E0001"), kInvisible},
        NameCase{"LeadingEmSpace", QStringLiteral("\u2003alice"), kBlankAtAnEnd},
        NameCase{"TrailingIdeographicSpace", QStringLiteral("alice\u3000"), kBlankAtAnEnd},
        NameCase{"OnlyAZeroWidthSpace", QStringLiteral("\u200B"), kInvisible}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NicknameRules, NamesWithBlanksInsideAndLettersBeyondLatinAreTaken) {
  for (const QString& nickname : {QStringLiteral("al ice"), QStringLiteral("al\u2003\u2003ice"),
                                  QStringLiteral("\u0391\u03BB\u03AF\u03BA\u03B7"), QStringLiteral("a\U0001D49C")}) {
    EXPECT_EQ(nicknameRefusal(nickname), std::nullopt) << nickname.toStdString();
  }
}

}  // namespace
}  // namespace yarnek::server
