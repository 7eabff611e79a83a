#include "command_line.h"

#include <QCommandLineParser>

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
  for (const QtOption& qt : kQtOptions) {
    QCommandLineOption option(QString::fromLatin1(qt.name));
    if (qt.takesValue) option.setValueName(QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }

  return parseOrExit(parser, arguments, QLatin1String(kProgramName));
}

QStringList argumentList(int argc, char** argv) {
  QStringList arguments;
  arguments.reserve(argc);
  for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  return arguments;
}

}  // namespace yarnek::app
