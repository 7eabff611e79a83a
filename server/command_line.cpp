#include "server/command_line.h"

#include <QCommandLineParser>

#include <cmath>

namespace yarnek::server {
namespace {

// Far beyond the descriptors any one server has.
constexpr uint kMaxPerAddress = 1'000'000;

// Seconds, fractions allowed, as milliseconds; nothing when not a positive number.
std::optional<std::chrono::milliseconds> parseSeconds(const QString& text) {
  bool ok = false;
  const double seconds = text.toDouble(&ok);
  if (!ok || !std::isfinite(seconds) || seconds <= 0 || seconds > 24 * 3600) return std::nullopt;
  // Rounds to the nearest millisecond but never down to zero: 1.5 gives 1500, while 0.0001 would
  // round to 0 and becomes 1.
  return std::chrono::milliseconds(qMax<qint64>(1, std::llround(seconds * 1000)));
}

}  // namespace

CommandLineResult parseCommandLine(const QStringList& arguments) {
  const ServerOptions defaults;
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Yarnek chat server: rooms and private messages for a small community.\n"
      "Logs one line per connection event to stderr; stops on SIGINT or SIGTERM; reads the TLS certificate "
      "and key again on SIGHUP, for new connections, dropping nobody."));
  addHelpAndVersionOptions(parser);
  const QCommandLineOption address(
      QStringLiteral("address"), QStringLiteral("Address to listen on (default %1, this machine only). 0.0.0.0 "
                                    "listens on every network: anyone who reaches the port can log in "
                                    "under any free nickname, and nothing is encrypted.")
                         .arg(defaults.address.toString()),
      QStringLiteral("address"), defaults.address.toString());
  const QCommandLineOption port(
      QStringLiteral("port"), QStringLiteral("Port to listen on; 0 picks a free one (default %1).").arg(defaults.port),
      QStringLiteral("port"), QString::number(defaults.port));
  const QCommandLineOption probeInterval(
      QStringLiteral("probe-interval"),
      QStringLiteral("Seconds between probes to each client (default %1).")
          .arg(defaults.probeInterval.count() / 1000.0),
      QStringLiteral("seconds"), QString::number(defaults.probeInterval.count() / 1000.0));
  const QCommandLineOption probeTimeout(
      QStringLiteral("probe-timeout"),
      QStringLiteral("Seconds a client has to answer a probe once the probe has reached it, while it sends "
                     "nothing and reads nothing of what it was sent, before it is dropped (default %1).")
          .arg(defaults.probeTimeout.count() / 1000.0),
      QStringLiteral("seconds"), QString::number(defaults.probeTimeout.count() / 1000.0));
  const QCommandLineOption loginTimeout(
      QStringLiteral("login-timeout"),
      QStringLiteral("Seconds a connection has to log in before it is dropped (default %1).")
          .arg(defaults.limits.loginTime.count() / 1000.0),
      QStringLiteral("seconds"), QString::number(defaults.limits.loginTime.count() / 1000.0));
  const QCommandLineOption maxPerAddress(
      QStringLiteral("max-per-address"),
      QStringLiteral("Connections at once from one address, an IPv6 one counted by its first 64 bits; more are "
                     "refused. Loopback (127.0.0.0/8, ::1) is not counted, since a local TLS terminator or proxy "
                     "makes every client come from there (default %1).")
          .arg(defaults.maxPerAddress),
      QStringLiteral("connections"), QString::number(defaults.maxPerAddress));
  const QCommandLineOption room(
      QStringLiteral("room"),
      QStringLiteral("A room that exists from the start; repeat for more (default: %1).")
          .arg(defaults.rooms.join(QStringLiteral(", "))),
      QStringLiteral("name"));
  const QCommandLineOption tlsCertificate(
      QStringLiteral("tls-cert"),
      QStringLiteral("PEM file of the server's certificate, followed by any intermediate ones its authority "
                     "gives. With --tls-key, a client that opens with a TLS handshake speaks TLS (1.2 or later) "
                     "on the same port as plain text."),
      QStringLiteral("file"));
  const QCommandLineOption tlsKey(QStringLiteral("tls-key"),
                                  QStringLiteral("PEM file of the certificate's private key, without a passphrase; "
                                                 "readable by the server's user alone."),
                                  QStringLiteral("file"));
  const QCommandLineOption tlsOnly(QStringLiteral("tls-only"),
                                   QStringLiteral("Refuses clients that do not open with a TLS handshake."));
  parser.addOptions({address, port, probeInterval, probeTimeout, loginTimeout, maxPerAddress, room, tlsCertificate,
                     tlsKey, tlsOnly});

  const QString program = QLatin1String(kProgramName);
  const auto error = [&program](const QString& message) { return usageError(program, message); };
  if (auto early = parseOrExit(parser, arguments, program)) return *early;

  ServerOptions options;
  if (!options.address.setAddress(parser.value(address))) {
    return error(QStringLiteral("not an IP address: %1").arg(parser.value(address)));
  }
  bool ok = false;
  const uint portNumber = parser.value(port).toUInt(&ok);
  if (!ok || portNumber > 65535) return error(QStringLiteral("not a port: %1").arg(parser.value(port)));
  options.port = static_cast<quint16>(portNumber);

  const auto interval = parseSeconds(parser.value(probeInterval));
  if (!interval) return error(QStringLiteral("not a number of seconds: %1").arg(parser.value(probeInterval)));
  options.probeInterval = *interval;
  const auto timeout = parseSeconds(parser.value(probeTimeout));
  if (!timeout) return error(QStringLiteral("not a number of seconds: %1").arg(parser.value(probeTimeout)));
  options.probeTimeout = *timeout;
  const auto loginTime = parseSeconds(parser.value(loginTimeout));
  if (!loginTime) return error(QStringLiteral("not a number of seconds: %1").arg(parser.value(loginTimeout)));
  options.limits.loginTime = *loginTime;
  const uint perAddress = parser.value(maxPerAddress).toUInt(&ok);
  if (!ok || perAddress == 0 || perAddress > kMaxPerAddress) {
    return error(QStringLiteral("not a number of connections from 1 to %1: %2")
                     .arg(kMaxPerAddress)
                     .arg(parser.value(maxPerAddress)));
  }
  options.maxPerAddress = perAddress;

  if (parser.isSet(room)) {
    options.rooms = parser.values(room);
    for (const QString& name : std::as_const(options.rooms)) {
      if (!RoomRegistry::isValidRoomName(name)) {
        return error(QStringLiteral("a room name must be non-empty and hold neither \"/\" nor \" (\": %1").arg(name));
      }
    }
  }

  options.tlsCertificateFile = parser.value(tlsCertificate);
  options.tlsKeyFile = parser.value(tlsKey);
  options.tlsOnly = parser.isSet(tlsOnly);
  if (options.tlsCertificateFile.isEmpty() != options.tlsKeyFile.isEmpty()) {
    return error(QStringLiteral("--tls-cert and --tls-key go together"));
  }
  if (options.tlsOnly && options.tlsCertificateFile.isEmpty()) {
    return error(QStringLiteral("--tls-only needs --tls-cert and --tls-key"));
  }
  return options;
}

}  // namespace yarnek::server
