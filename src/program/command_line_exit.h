#pragma once
// A command line that ends the program before it starts: --help and
// --version answer on stdout and succeed; a mistake is named on stderr with
// the way to the help, and fails with status 2, as command-line tools do.

#include <QString>

class QCommandLineParser;

namespace yarnek {

struct CommandLineExit {
  int status = 0;
  QString out;  // for stdout
  QString err;  // for stderr
};

// `program` is the name the user types ("yarnek-chat"), not the path it was started by.
CommandLineExit helpExit(const QCommandLineParser& parser, const QString& program);
CommandLineExit versionExit(const QString& program);
CommandLineExit usageError(const QString& program, const QString& message);

// Prints what `exit` holds; returns its status for main() to return.
int finishCommandLine(const CommandLineExit& exit);

}  // namespace yarnek
