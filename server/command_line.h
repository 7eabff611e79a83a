#pragma once
// yarnek-server's command line.

#include "program/command_line_exit.h"
#include "server/server_options.h"

#include <QStringList>

#include <variant>

namespace yarnek::server {

inline constexpr char kProgramName[] = "yarnek-server";

// The options to serve with, or how the program ends instead (--help,
// --version, a mistake).
using CommandLineResult = std::variant<ServerOptions, CommandLineExit>;

// `arguments` includes the program name, as QCoreApplication::arguments() gives it.
CommandLineResult parseCommandLine(const QStringList& arguments);

}  // namespace yarnek::server
