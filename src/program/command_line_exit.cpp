#include "program/command_line_exit.h"

#include "program/version.h"

#include <QCommandLineParser>

#include <cstdio>

namespace yarnek {
namespace {

const QString kHelpName = QStringLiteral("help");
const QString kVersionName = QStringLiteral("version");

CommandLineExit helpExit(const QCommandLineParser& parser, const QString& program) {
  // The usage line names the program by the path it was started by, or by a
  // placeholder before there is an application object; the help shows the
  // name to type instead.
  QString text = parser.helpText();
  text.replace(0, text.indexOf(u'\n'), QStringLiteral("Usage: %1 [options]").arg(program));
  return {0, text, {}};
}

}  // namespace

void addHelpAndVersionOptions(QCommandLineParser& parser) {
  parser.addOption({{QStringLiteral("h"), kHelpName}, QStringLiteral("Show this help and exit.")});
  parser.addOption({{QStringLiteral("v"), kVersionName}, QStringLiteral("Show the version and exit.")});
}

std::optional<CommandLineExit> parseOrExit(QCommandLineParser& parser, const QStringList& arguments,
                                           const QString& program) {
  if (!parser.parse(arguments)) return usageError(program, parser.errorText());
  if (parser.isSet(kHelpName)) return helpExit(parser, program);
  if (parser.isSet(kVersionName)) {
    return CommandLineExit{0, QStringLiteral("%1 %2\n").arg(program, QLatin1String(kVersion)), {}};
  }
  // Neither program takes anything but options.
  if (!parser.positionalArguments().isEmpty()) {
    return usageError(program, QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first()));
  }
  return std::nullopt;
}

CommandLineExit usageError(const QString& program, const QString& message) {
  return {2, {}, QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(program, message)};
}

int finishCommandLine(const CommandLineExit& exit) {
  std::fputs(exit.out.toLocal8Bit().constData(), stdout);
  std::fputs(exit.err.toLocal8Bit().constData(), stderr);
  std::fflush(stdout);
  return exit.status;
}

}  // namespace yarnek
