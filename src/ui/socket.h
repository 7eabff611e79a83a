#pragma once
// The TCP client socket as the logic uses it. Text crosses it in
// Windows-1252, one byte per character, converted by the socket.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace yarnek::ui {

// What a server showed of itself in a TLS handshake.
struct ServerCertificate {
  QString host;                // the name the client connected to
  QByteArray publicKeyDigest;  // SHA-256 of the certificate's public key: what a pin holds
  QString fingerprint;         // SHA-256 of the whole certificate, as "AB:CD:..."
  QDateTime validFrom;
  QDateTime validUntil;
  // The system's authorities vouch for it, for this host name, today.
  bool vouchedFor = false;
  // Why they do not, in the TLS library's words; empty when they do.
  QString problems;
};

class SocketEvents {
 public:
  virtual ~SocketEvents() = default;
  virtual void connected() = 0;
  virtual void dataArrived() = 0;
  // A connect that failed (also one that fails at once) or a connection
  // that failed or was closed by the peer.
  virtual void errorOccurred(int number, const QString& description) = 0;
  // A secure connect finished its handshake; the connection is held until
  // the certificate is trusted (Socket::trustCertificate) or the socket
  // closed. Raised only after connectSecurely(), which a listener that never
  // asks for it need not answer.
  virtual void certificateArrived(const ServerCertificate&) {}
};

class Socket {
 public:
  virtual ~Socket() = default;
  static constexpr int StateConnected = 7;

  virtual void setEvents(SocketEvents* events) = 0;
  // Drops any connection or pending connect; harmless when closed.
  virtual void close() = 0;
  // Returns at once; the outcome arrives as connected() or errorOccurred().
  virtual void connectToServer(const QString& host, const QString& port) = 0;
  // The same over TLS. Once the handshake is done the socket raises
  // certificateArrived() instead of connected(), and until the logic trusts
  // the certificate nothing can be sent (state() is not 7) and nothing that
  // arrives is raised.
  virtual void connectSecurely(const QString& host, const QString& port) = 0;
  // The held connection goes on: connected() follows, from the event loop.
  virtual void trustCertificate() = 0;
  // 7 exactly while connected.
  virtual int state() const = 0;
  // Queued in order, nothing added.
  virtual void sendData(const QString& text) = 0;
  // Everything received and not yet taken.
  virtual QString getData() = 0;

  // Bytes handed to sendData since the current connection was made, counted
  // as they go on the wire.
  virtual qint64 bytesSent() const = 0;
  // How many of bytesSent() the peer's machine has not acknowledged yet;
  // once the connection is lost, how many it had not acknowledged then.
  virtual qint64 unacknowledgedBytes() const = 0;
};

}  // namespace yarnek::ui
