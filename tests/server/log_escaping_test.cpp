// What the server writes into its log for text a client chose: nothing that
// could start a line of its own, drive the reader's terminal or hide, and
// quoted names that read one way only.

#include "qt_printers.h"
#include "server/log_escaping.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace yarnek::server {
namespace {

struct EscapeCase {
  const char* name;
  QString text;
  QString logged;
};

void PrintTo(const EscapeCase& escapeCase, std::ostream* out) { *out << escapeCase.name; }

class LogEscaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(LogEscaping, WritesControlsOut) { EXPECT_EQ(escapeForLog(GetParam().text), GetParam().logged); }

INSTANTIATE_TEST_SUITE_P(
    Cases, LogEscaping,
    ::testing::Values(
        EscapeCase{"PlainTextUnchanged", QStringLiteral("#3 logged in as \"Zo\u00EB (\u20AC)\""),
                   QStringLiteral("#3 logged in as \"Zo\u00EB (\u20AC)\"")},
        EscapeCase{"Empty", QString(), QString()},
        // A forged line after a LF or a CR (a terminal shows the CR as a new line too).
        EscapeCase{"LineFeed", QStringLiteral("eve\n#4 logged in as \"root\""),
                   QStringLiteral("eve\\n#4 logged in as \"root\"")},
        EscapeCase{"CarriageReturn", QStringLiteral("a\r\nb"), QStringLiteral("a\\r\\nb")},
        EscapeCase{"Tab", QStringLiteral("a\tb"), QStringLiteral("a\\tb")},
        EscapeCase{"TerminalEscape", QStringLiteral("\x1b[2J"), QStringLiteral("\\x1b[2J")},
        EscapeCase{"OtherC0", QString(QChar(0)) + QStringLiteral("\x01\x1f"), QStringLiteral("\\x00\\x01\\x1f")},
        EscapeCase{"Delete", QStringLiteral("a\x7f"), QStringLiteral("a\\x7f")},
        EscapeCase{"C1", QStringLiteral("\u0080\u0085\u009b\u009f"), QStringLiteral("\\u0080\\u0085\\u009b\\u009f")},
        EscapeCase{"UnicodeLineBreaks", QStringLiteral("a\u2028b\u2029"), QStringLiteral("a\\u2028b\\u2029")},
        // A soft hyphen hides; a right-to-left override shows the rest of the line backwards.
        EscapeCase{"FormatCharacters", QStringLiteral("\u00AD\u200B\u202Eroot\uFEFF"),
                   QStringLiteral("\\u00ad\\u200b\\u202eroot\\ufeff")},
        // The escapes of a quoted name are left as they are, not escaped twice.
        EscapeCase{"QuotedNamesEscapes", QStringLiteral("as \"a\\\"b\\\\\""), QStringLiteral("as \"a\\\"b\\\\\"")},
        // The characters next to the escaped ranges stay as they are.
        EscapeCase{"Neighbours", QStringLiteral(" ~\u00A0\u00A5\u20AC"), QStringLiteral(" ~\u00A0\u00A5\u20AC")}),
    [](const auto& info) { return std::string(info.param.name); });

class QuotedForLog : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(QuotedForLog, WritesOutWhatCouldEndTheQuotes) { EXPECT_EQ(quotedForLog(GetParam().text), GetParam().logged); }

INSTANTIATE_TEST_SUITE_P(
    Cases, QuotedForLog,
    ::testing::Values(
        EscapeCase{"Plain", QStringLiteral("Zo\u00EB (\u20AC)"), QStringLiteral("\"Zo\u00EB (\u20AC)\"")},
        EscapeCase{"Empty", QString(), QStringLiteral("\"\"")},
        // Else the name would end at its first quote and the rest pass for the server's words.
        EscapeCase{"DoubleQuotes", QStringLiteral("eve\" logged in as \"root"),
                   QStringLiteral("\"eve\\\" logged in as \\\"root\"")},
        // Else a nickname typed as "a\n" would read as an escaped line feed,
        // and one ending in a backslash as an escaped closing quote.
        EscapeCase{"Backslashes", QStringLiteral("a\\nb\\"), QStringLiteral("\"a\\\\nb\\\\\"")},
        EscapeCase{"Controls", QStringLiteral("eve\n\x1b\u009b"), QStringLiteral("\"eve\\n\\x1b\\u009b\"")},
        EscapeCase{"Invisible", QStringLiteral("\u00AD"), QStringLiteral("\"\\u00ad\"")}),
    [](const auto& info) { return std::string(info.param.name); });

// A reader of the log: the quoted name at the start of `line`, unescaped,
// and what follows its closing quote.
std::optional<std::pair<QString, QString>> readQuoted(QStringView line) {
  if (!line.startsWith(u'"')) return std::nullopt;
  QString name;
  for (qsizetype i = 1; i < line.size(); ++i) {
    const QChar c = line[i];
    if (c == u'"') return std::pair{name, line.sliced(i + 1).toString()};
    if (c != u'\\') {
      name += c;
      continue;
    }
    if (++i == line.size()) return std::nullopt;
    const QChar kind = line[i];
    const qsizetype digits = kind == u'x' ? 2 : kind == u'u' ? 4 : 0;
    if (digits > 0) {
      if (i + digits >= line.size()) return std::nullopt;
      bool ok = false;
      name += QChar(line.sliced(i + 1, digits).toUShort(&ok, 16));
      if (!ok) return std::nullopt;
      i += digits;
    } else if (kind == u'n' || kind == u'r' || kind == u't') {
      name += kind == u'n' ? u'\n' : kind == u'r' ? u'\r' : u'\t';
    } else {
      name += kind;  // a quote or a backslash
    }
  }
  return std::nullopt;
}

TEST(QuotedForLog, LoggedLineReadsBackAsTheNameAndTheServersWords) {
  for (const QString& name :
       {QStringLiteral("alice"), QStringLiteral("a\" b"), QStringLiteral("\\"), QStringLiteral("\\\""),
        QStringLiteral("\"\""), QStringLiteral("a\\nb"), QStringLiteral("a\nb"), QStringLiteral("x\\\" refused")}) {
    const QString line = escapeForLog(quotedForLog(name) + QStringLiteral(": already in use"));
    EXPECT_EQ(readQuoted(line), std::pair(name, QStringLiteral(": already in use"))) << line.toStdString();
  }
}

}  // namespace
}  // namespace yarnek::server
