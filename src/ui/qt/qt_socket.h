#pragma once
// The client socket on QTcpSocket. Text crosses it in Windows-1252.
//
// Connect results and errors are raised from the event loop, never from
// inside connectToServer or close, so a handler may reconnect or close
// without being re-entered; after close() nothing of the old connection is raised.
//
// A connect that has not succeeded within the connect timeout (a server that
// never answers, a name lookup that hangs) is given up and raised as an
// error, so the user is not left at "Connecting" for the minutes the system
// would keep trying.
//
// A connection that goes silent is given up after the dead-connection times
// (DeadConnectionTimes) and raised as an error like any other. What was sent
// and not acknowledged when a connection ended is kept for the logic to ask:
// the socket holds a second descriptor of the connection while it is up, so
// the kernel's count can still be read when the error is raised, whatever
// Qt has done with its own descriptor by then.
//
// A secure connect checks the server's certificate against Qt's default
// authorities and, when the environment names one, the file in
// SSL_CERT_FILE, as OpenSSL's own tools do. Whatever the outcome the
// handshake is finished and the connection held with nothing sent: the logic
// judges the certificate (a pin may outrank the authorities), and only its
// trust lets anything through. The connect timeout covers the handshake too.

#include "ui/qt/dead_connection_watch.h"
#include "ui/socket.h"

#include <QSslCertificate>
#include <QSslError>
#include <QSslSocket>
#include <QTimer>

#include <chrono>
#include <optional>

namespace yarnek::qtui {

class QtSocket final : public ui::Socket {
 public:
  static constexpr std::chrono::milliseconds kDefaultConnectTimeout{15000};

  // Without dead-connection times the kernel's defaults apply (no probes).
  explicit QtSocket(std::chrono::milliseconds connectTimeout = kDefaultConnectTimeout,
                    std::optional<DeadConnectionTimes> deadConnection = DeadConnectionTimes{});
  ~QtSocket() override;
  QtSocket(const QtSocket&) = delete;
  QtSocket& operator=(const QtSocket&) = delete;

  void setEvents(ui::SocketEvents* events) override { events_ = events; }
  void close() override;
  void connectToServer(const QString& host, const QString& port) override;
  void connectSecurely(const QString& host, const QString& port) override;
  void trustCertificate() override;
  int state() const override;
  void sendData(const QString& text) override;
  QString getData() override;
  qint64 bytesSent() const override { return sent_; }
  qint64 unacknowledgedBytes() const override;

 private:
  // Raises the event later from the event loop, unless the socket was
  // closed or reconnected meanwhile.
  void raiseLater(void (QtSocket::*raise)(int, const QString&), int number, const QString& description);
  void raiseConnected(int, const QString&);
  void raiseCertificate(int, const QString&);
  // Starts the connect; false when the address could not be used (raised as an error).
  bool beginConnect(const QString& host, const QString& port, bool secure);
  void handshakeDone();
  void raiseError(int number, const QString& description);
  void onReadyRead();
  void connectTimedOut();
  void connectionUp();
  // Keeps what was unacknowledged at the end and lets the connection go.
  void connectionEnded();
  qint64 unacknowledgedNow() const;
  void releaseWatch();

  QSslSocket socket_;
  QTimer connectTimer_;
  ui::SocketEvents* events_ = nullptr;
  quint64 generation_ = 0;  // counts connects and closes
  quint64 takes_ = 0;       // counts getData calls
  std::optional<DeadConnectionTimes> deadConnection_;
  int watch_ = -1;          // the connection's second descriptor while it is up
  qint64 sent_ = 0;         // bytes handed over on this connection
  qint64 written_ = 0;      // of those, bytes Qt has written to the kernel
  qint64 unacknowledgedAtEnd_ = 0;
  // TLS: the handshake's complaints about the certificate, and whether the
  // logic let the connection go on.
  bool secure_ = false;
  bool trusted_ = false;
  QList<QSslError> handshakeErrors_;
};

}  // namespace yarnek::qtui
