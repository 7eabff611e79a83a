#include "command_line.h"

#include "login/known_servers.h"
#include "login/server_address.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStandardPaths>

namespace yarnek::app {
namespace {

struct QtOption {
  const char* name;
  bool takesValue;
};

// The options QGuiApplication, QApplication and the xcb platform read from
// the command line. Qt accepts each with one dash or two, and -style and
// -stylesheet also as -style=name; the parser below does the same.
constexpr QtOption kQtOptions[] = {
    {"platform", true},  {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},  {"qwindowtitle", true},  {"session", true},
    {"reverse", false},  {"testability", false},       {"qmljsdebugger", true}, {"style", true},
    {"stylesheet", true}, {"widgetcount", false},      {"display", true},       {"geometry", true},
    {"title", true},     {"icon", true},               {"name", true},          {"visual", true},
    {"nograb", false},   {"dograb", false},
};

const QString kForgetServer = QStringLiteral("forget-server");

// The user's way out when a server's key changed for a good reason, or when
// a server that spoke TLS no longer does: the program forgets what it knew
// of it, and asks again at the next connect.
CommandLineExit forgetServer(const QString& typed) {
  // The name the windows give the program, so the folder is the one they use.
  QCoreApplication::setApplicationName(QStringLiteral("Yarnek Chat"));
  const QString name = knownServerName(readServerAddress(typed).host);
  KnownServers known(KnownServers::filePath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
  if (!known.find(name)) return {1, {}, QStringLiteral("%1: %2 was not known\n").arg(QLatin1String(kProgramName), name)};
  if (!known.forget(name)) {
    return {1, {}, QStringLiteral("%1: could not write the file of known servers\n").arg(QLatin1String(kProgramName))};
  }
  return {0, QStringLiteral("Forgot %1: the next connect to it asks about its certificate again.\n").arg(name), {}};
}

}  // namespace

std::optional<CommandLineExit> readCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  // "-platform offscreen" is one option with a value, as Qt reads it, not the
  // letters p, l, a, t, ... in a row.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(QStringLiteral(
      "Yarnek Chat, a desktop client for the Yarnek chat service.\n"
      "Qt's own options, such as -platform and -style, are accepted too."));
  addHelpAndVersionOptions(parser);
  parser.addOption(QCommandLineOption(
      kForgetServer,
      QStringLiteral("Forget the key trusted for a server, and that it spoke TLS, then end."),
      QStringLiteral("server")));
  for (const QtOption& qt : kQtOptions) {
    QCommandLineOption option(QString::fromLatin1(qt.name));
    if (qt.takesValue) option.setValueName(QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }

  if (std::optional<CommandLineExit> exit = parseOrExit(parser, arguments, QLatin1String(kProgramName))) return exit;
  if (parser.isSet(kForgetServer)) return forgetServer(parser.value(kForgetServer));
  return std::nullopt;
}

QStringList argumentList(int argc, char** argv) {
  QStringList arguments;
  arguments.reserve(argc);
  for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  return arguments;
}

}  // namespace yarnek::app
