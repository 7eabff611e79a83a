#pragma once
// The flood benchmark's server: answers a client's Login with a room list of
// one room, and its JoinRoom, after a short settling time, with N room
// messages for that room written as fast as the socket takes them (a few of
// them hold the words of flood_find_words.h), then a probe. When the probe
// reply comes back the flood is over: the server notes the time and closes
// the connection.

#include "server/protocol/client_packet_stream.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace yarnek::bench {

class FloodServer : public QObject {
 public:
  FloodServer(const QHostAddress& address, int lines, QString sender);

  // The room the flood goes to, and its message number `i` of `lines`.
  static QString room();
  static QString message(int i, int lines);

  bool listen(quint16 port);
  QString errorString() const { return listener_.errorString(); }
  bool done() const { return done_; }
  // From the first byte of the flood to the probe reply.
  double floodSeconds() const { return floodSeconds_; }

 private:
  void accept();
  void onPacket(QStringView packet);
  void startFlood();

  QHostAddress address_;
  QTcpServer listener_;
  QPointer<QTcpSocket> client_;
  std::unique_ptr<server::ClientPacketStream> stream_;
  QByteArray flood_;
  QString room_;
  QElapsedTimer sinceFlood_;
  bool flooding_ = false;
  bool done_ = false;
  double floodSeconds_ = 0;
};

}  // namespace yarnek::bench
