#pragma once
// A command line that ends the program before it starts: --help and
// --version answer on stdout and succeed; a mistake is named on stderr with
// the way to the help, and fails with status 2, as command-line tools do.

#include <QStringList>

#include <optional>

class QCommandLineParser;

namespace yarnek {

struct CommandLineExit {
  int status = 0;
  QString out;  // for stdout
  QString err;  // for stderr
};

// -h/--help and -v/--version; added before the program's own options, the
// help lists them first.
void addHelpAndVersionOptions(QCommandLineParser& parser);

// Parses `arguments` (the program's path first). The exit when they hold a
// mistake the parser finds itself (an unknown option, a missing value, an
// argument that is no option) or ask for the help or the version; nothing
// when the program goes on to read its own options. `program` is the name the user types ("yarnek-chat"), not the
// path it was started by.
std::optional<CommandLineExit> parseOrExit(QCommandLineParser& parser, const QStringList& arguments,
                                           const QString& program);

CommandLineExit usageError(const QString& program, const QString& message);

// Prints what `exit` holds; returns its status for main() to return.
int finishCommandLine(const CommandLineExit& exit);

}  // namespace yarnek
