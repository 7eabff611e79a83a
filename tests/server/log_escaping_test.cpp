// What the server writes into its log for text a client chose: nothing that
// could start a line of its own or drive the reader's terminal, and nothing
// that reads two ways.

#include "qt_printers.h"
#include "server/log_escaping.h"

#include <gtest/gtest.h>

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
        // Else a nickname typed as "a\n" would read as an escaped line feed.
        EscapeCase{"Backslash", QStringLiteral("a\\nb\\"), QStringLiteral("a\\\\nb\\\\")},
        // The characters next to the escaped ranges stay as they are.
        EscapeCase{"Neighbours", QStringLiteral(" ~\u00A0\u00A5\u20AC"), QStringLiteral(" ~\u00A0\u00A5\u20AC")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yarnek::server
