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

#include "ui/socket.h"

#include <QTcpSocket>
#include <QTimer>

#include <chrono>

namespace yarnek::qtui {

class QtSocket final : public ui::Socket {
 public:
  static constexpr std::chrono::milliseconds kDefaultConnectTimeout{15000};

  explicit QtSocket(std::chrono::milliseconds connectTimeout = kDefaultConnectTimeout);
  ~QtSocket() override;
  QtSocket(const QtSocket&) = delete;
  QtSocket& operator=(const QtSocket&) = delete;

  void setEvents(ui::SocketEvents* events) override { events_ = events; }
  void close() override;
  void connectToServer(const QString& host, const QString& port) override;
  int state() const override;
  void sendData(const QString& text) override;
  QString getData() override;

 private:
  // Raises the event later from the event loop, unless the socket was
  // closed or reconnected meanwhile.
  void raiseLater(void (QtSocket::*raise)(int, const QString&), int number, const QString& description);
  void raiseConnected(int, const QString&);
  void raiseError(int number, const QString& description);
  void onReadyRead();
  void connectTimedOut();

  QTcpSocket socket_;
  QTimer connectTimer_;
  ui::SocketEvents* events_ = nullptr;
  quint64 generation_ = 0;  // counts connects and closes
  quint64 takes_ = 0;       // counts getData calls
};

}  // namespace yarnek::qtui
