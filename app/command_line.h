#pragma once
// yarnek-chat's command line, read before the application object exists, so
// that --help, --version and a mistyped option need no display and open no
// window.

#include "program/command_line_exit.h"

#include <QStringList>

#include <optional>

namespace yarnek::app {

inline constexpr char kProgramName[] = "yarnek-chat";

// `arguments` includes the program name first, as argv has it. Nothing when
// the program is to start; Qt's own options (-platform, -style, ...) are left
// for QApplication, which takes them out of argv itself.
std::optional<CommandLineExit> readCommandLine(const QStringList& arguments);

// argv as a list, decoded as QCoreApplication decodes it.
QStringList argumentList(int argc, char** argv);

}  // namespace yarnek::app
