#pragma once
// A bare protocol client for the server's tests: it sends the client's own
// packets and reads what arrives with the client's own framer and
// dispatcher, so the server is checked against exactly what a client reads.
// Each packet read is kept as one line, e.g. "RoomMessage bob|hi|Lobby".

#include <QHostAddress>
#include <QList>
#include <QSslCertificate>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <memory>

namespace yarnek::test {

class ChatTestClient {
 public:
  explicit ChatTestClient(bool answerProbes = true);
  ~ChatTestClient();

  bool connectTo(const QHostAddress& address, quint16 port);
  // With TLS, trusting only `trusted` and checking the address is the
  // certificate's; true once the handshake is done (else see tlsErrors()).
  bool connectEncrypted(const QHostAddress& address, quint16 port, const QList<QSslCertificate>& trusted);
  QSslCertificate peerCertificate() const;  // null for plain text
  const QStringList& tlsErrors() const { return tlsErrors_; }
  bool isConnected() const;
  bool waitForDisconnect(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  void disconnect();

  // From now on nothing more is read: what the server sends piles up.
  void stopReading();
  // Reads again, what piled up first, as a client that was merely busy.
  void resumeReading();
  // From now on takes at most `bytes` every `interval`, as a client on a
  // slow line: what the server sends beyond that waits.
  void readSlowly(qsizetype bytes, std::chrono::milliseconds interval);

  void send(const QString& packet);
  void sendBytes(const QByteArray& bytes);

  // Sends the packet and waits for what it brings back.
  bool login(const QString& nickname);   // until the RoomList arrives
  bool join(const QString& room);        // until the UserList arrives
  void createRoom(const QString& room);
  void say(const QString& text, const QString& room);
  void leave(const QString& room);
  void privateMessage(const QString& peer, const QString& text);
  void typing(const QString& peer);

  // Every packet read so far, oldest first.
  const QStringList& events() const { return events_; }
  int count(const QString& event) const { return static_cast<int>(events_.count(event)); }
  // The events since the last take, and forgets them.
  QStringList take();
  bool waitFor(const QString& event, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // The last event of this kind ("RoomList", "UserList"...) once one arrives.
  QString waitForKind(const QString& kind, std::chrono::milliseconds timeout = std::chrono::seconds(5));

  const QString& nickname() const { return nickname_; }

 private:
  class Reader;

  std::unique_ptr<QTcpSocket> socket_;  // a QSslSocket once connected with TLS
  QTimer slowReads_;
  std::unique_ptr<Reader> reader_;
  QStringList events_;
  QStringList tlsErrors_;
  QString nickname_;
};

}  // namespace yarnek::test
