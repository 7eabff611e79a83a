#pragma once
// yarnek-server's command line.

#include "server/server_options.h"

#include <QStringList>

#include <variant>

namespace yarnek::server {

struct CommandLineHelp {
  QString text;  // printed to stdout; the program ends successfully
};
struct CommandLineError {
  QString message;  // printed to stderr with the usage; the program fails
};
using CommandLineResult = std::variant<ServerOptions, CommandLineHelp, CommandLineError>;

// `arguments` includes the program name, as QCoreApplication::arguments() gives it.
CommandLineResult parseCommandLine(const QStringList& arguments);

}  // namespace yarnek::server
