#include "chat_test_client.h"

#include "protocol/dispatcher.h"
#include "protocol/packet_framer.h"
#include "protocol/packets.h"
#include "protocol/windows1252.h"
#include "wait_until.h"

#include <QSslConfiguration>
#include <QSslSocket>

namespace yarnek::test {

class ChatTestClient::Reader : public PacketSender, public PacketReceiver {
 public:
  Reader(ChatTestClient& client, bool answerProbes)
      : client_(client),
        answerProbes_(answerProbes),
        framer_([this](QStringView packet) { HandlePacket(packet, *this, *this); }) {}

  // Windows-1252 uses one byte per character, so a chunk cut at any point decodes correctly by
  // itself; joining partial packets is left to the framer.
  void feed(const QByteArray& bytes) { framer_.feed(decodeWindows1252(bytes), PacketFramer::Clock::now()); }

  // The dispatcher's answer to a Probe.
  bool SendToServer(const QString& packet) override {
    // Recorded before the check, so a test sees the Probe even when this client leaves it
    // unanswered.
    record(QStringLiteral("Probe"));
    if (!answerProbes_) return false;
    client_.send(packet);
    return true;
  }
  void roomListArrived(QStringView roomList) override { record(u"RoomList ", roomList); }
  void userListArrived(QStringView users) override { record(u"UserList ", users); }
  void roomMessageArrived(QStringView sender, QStringView text, QStringView room) override {
    record(u"RoomMessage ", sender, text, room);
  }
  void userJoinedArrived(QStringView nickname, QStringView room) override {
    record(u"UserJoined ", nickname, room);
  }
  void leaveRoomArrived(QStringView nickname, QStringView room) override {
    record(u"LeaveRoom ", nickname, room);
  }
  void privateMessageArrived(QStringView sender, QStringView text) override {
    record(u"PrivateMessage ", sender, text);
  }
  void typingNoticeArrived(QStringView sender) override { record(u"TypingNotice ", sender); }

 private:
  // The kind brings its own trailing space and bars go only between fields, so an empty text still
  // keeps its place: "RoomMessage bob||Lobby".
  template <typename... Fields>
  void record(QStringView kind, Fields... fields) {
    QString line = kind.toString();
    bool first = true;
    for (QStringView field : {QStringView(fields)...}) {
      if (!first) line += u'|';
      line += field;
      first = false;
    }
    client_.events_.append(line);
  }
  void record(const QString& line) { client_.events_.append(line); }

  ChatTestClient& client_;
  bool answerProbes_;
  PacketFramer framer_;
};

ChatTestClient::ChatTestClient(bool answerProbes)
    : socket_(std::make_unique<QTcpSocket>()), reader_(std::make_unique<Reader>(*this, answerProbes)) {
  resumeReading();
}

ChatTestClient::~ChatTestClient() {
  slowReads_.stop();
  QObject::disconnect(socket_.get(), nullptr, nullptr, nullptr);
  socket_->abort();
}

bool ChatTestClient::connectTo(const QHostAddress& address, quint16 port) {
  socket_->connectToHost(address, port);
  return waitUntil([this] { return socket_->state() == QAbstractSocket::ConnectedState; });
}

bool ChatTestClient::connectEncrypted(const QHostAddress& address, quint16 port,
                                      const QList<QSslCertificate>& trusted) {
  QObject::disconnect(socket_.get(), nullptr, nullptr, nullptr);
  auto tls = std::make_unique<QSslSocket>();
  QSslConfiguration configuration = tls->sslConfiguration();
  configuration.setCaCertificates(trusted);
  tls->setSslConfiguration(configuration);
  QSslSocket* raw = tls.get();
  QObject::connect(raw, &QSslSocket::sslErrors, [this](const QList<QSslError>& errors) {
    for (const QSslError& error : errors) tlsErrors_.append(error.errorString());
  });
  socket_ = std::move(tls);
  resumeReading();
  raw->connectToHostEncrypted(address.toString(), port);
  return waitUntil([raw] { return raw->isEncrypted() || raw->state() == QAbstractSocket::UnconnectedState; }) &&
         raw->isEncrypted();
}

QSslCertificate ChatTestClient::peerCertificate() const {
  const auto* tls = qobject_cast<const QSslSocket*>(socket_.get());
  return tls != nullptr ? tls->peerCertificate() : QSslCertificate();
}

bool ChatTestClient::isConnected() const { return socket_->state() == QAbstractSocket::ConnectedState; }

bool ChatTestClient::waitForDisconnect(std::chrono::milliseconds timeout) {
  return waitUntil([this] { return socket_->state() == QAbstractSocket::UnconnectedState; }, timeout);
}

void ChatTestClient::disconnect() {
  socket_->disconnectFromHost();
  waitForDisconnect();
}

void ChatTestClient::stopReading() {
  slowReads_.stop();
  QObject::disconnect(socket_.get(), &QTcpSocket::readyRead, nullptr, nullptr);
  // Qt then stops taking bytes from the kernel once this little is buffered.
  socket_->setReadBufferSize(1024);
}

void ChatTestClient::resumeReading() {
  slowReads_.stop();
  QObject::disconnect(socket_.get(), &QTcpSocket::readyRead, nullptr, nullptr);
  QObject::connect(socket_.get(), &QTcpSocket::readyRead, [this] { reader_->feed(socket_->readAll()); });
  socket_->setReadBufferSize(0);  // no limit
  if (socket_->bytesAvailable() > 0) reader_->feed(socket_->readAll());
}

void ChatTestClient::readSlowly(qsizetype bytes, std::chrono::milliseconds interval) {
  stopReading();
  socket_->setReadBufferSize(bytes);
  QObject::disconnect(&slowReads_, nullptr, nullptr, nullptr);
  QObject::connect(&slowReads_, &QTimer::timeout, [this, bytes] {
    const QByteArray got = socket_->read(bytes);
    if (!got.isEmpty()) reader_->feed(got);
  });
  slowReads_.start(interval);
}

void ChatTestClient::send(const QString& packet) { sendBytes(encodeWindows1252(packet)); }

void ChatTestClient::sendBytes(const QByteArray& bytes) {
  socket_->write(bytes);
  socket_->flush();
}

bool ChatTestClient::login(const QString& nickname) {
  nickname_ = nickname;
  // Forgets earlier events, so an old RoomList cannot pass for the answer to this Login.
  take();
  send(MakeLoginPacket(nickname));
  return !waitForKind(QStringLiteral("RoomList")).isNull();
}

bool ChatTestClient::join(const QString& room) {
  take();
  send(MakeJoinRoomPacket(room, nickname_));
  return !waitForKind(QStringLiteral("UserList")).isNull();
}

void ChatTestClient::createRoom(const QString& room) { send(MakeCreateRoomPacket(room)); }

void ChatTestClient::say(const QString& text, const QString& room) {
  send(MakeRoomMessagePacket(nickname_, text, room));
}

void ChatTestClient::leave(const QString& room) { send(MakeLeaveRoomPacket(nickname_, room)); }

void ChatTestClient::privateMessage(const QString& peer, const QString& text) {
  // The recipient goes out in lower case, "ALICE" as "alice", while the sender's nickname stays as
  // typed.
  send(MakePrivateMessagePacket(nickname_, peer.toLower(), text));
}

void ChatTestClient::typing(const QString& peer) { send(MakeTypingPacket(nickname_, peer.toLower())); }

QStringList ChatTestClient::take() {
  QStringList taken;
  taken.swap(events_);
  return taken;
}

bool ChatTestClient::waitFor(const QString& event, std::chrono::milliseconds timeout) {
  // An event recorded earlier and not yet taken also counts; call take() first to wait for a new
  // one.
  return waitUntil([&] { return events_.contains(event); }, timeout);
}

QString ChatTestClient::waitForKind(const QString& kind, std::chrono::milliseconds timeout) {
  // The space stops "User" from matching "UserJoined bob|Lobby"; a line without fields, such as
  // "Probe", is matched by equality instead.
  const QString prefix = kind + u' ';
  QString found;
  waitUntil(
      [&] {
        for (const QString& event : events_) {
          // No break here, so the latest match wins; after a timeout the result stays null.
          if (event.startsWith(prefix) || event == kind) found = event;
        }
        return !found.isNull();
      },
      timeout);
  return found;
}

}  // namespace yarnek::test
