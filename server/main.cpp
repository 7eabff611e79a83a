// yarnek-server: the reference chat server, for tests and demos.

#include "server/chat_server.h"
#include "server/command_line.h"
#include "server/net/open_file_limit.h"
#include "server/process_signals.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

void logLine(const QString& line) {
  // The line is passed as an argument, not as the format, so a percent sign in it is printed as it
  // is.
  std::fprintf(stderr, "yarnek-server: %s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("yarnek-server"));

  using namespace yarnek::server;
  const CommandLineResult parsed = parseCommandLine(QCoreApplication::arguments());
  if (const auto* early = std::get_if<yarnek::CommandLineExit>(&parsed)) return yarnek::finishCommandLine(*early);

  if (const std::optional<QString> failed = raiseOpenFileLimit()) {
    logLine(QStringLiteral("cannot raise the limit on open files: %1").arg(*failed));
  }

  const auto& options = std::get<ServerOptions>(parsed);
  ProcessSignals processSignals;
  // Without TLS there is nothing to read again, and SIGHUP ends the server as it always did.
  if (!processSignals.install(!options.tlsCertificateFile.isEmpty())) {
    logLine(QStringLiteral("cannot set up the stop signals"));
    return 1;
  }
  QObject::connect(&processSignals, &ProcessSignals::stopRequested, &app, [](int signalNumber) {
    logLine(QStringLiteral("stopping on signal %1").arg(signalNumber));
    QCoreApplication::quit();
  });

  ChatServer server(options, logLine);
  QObject::connect(&processSignals, &ProcessSignals::reloadRequested, &server, [&server] { server.reloadTls(); });
  if (!server.listen()) return 1;
  const int status = QCoreApplication::exec();
  logLine(QStringLiteral("stopped"));
  return status;
}
