#include "server/client_session.h"

#include "server/net/errno_text.h"
#include "server/net/tcp_send_state.h"
#include "server/net/tls_context.h"
#include "server/protocol/server_packets.h"

#include <sys/epoll.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <utility>

namespace yarnek::server {
namespace {

QString reasonFor(int error) {
  // A client that resets its connection has simply gone, as one that closes it.
  return error == ECONNRESET || error == EPIPE ? QStringLiteral("disconnected") : errnoText(error);
}

// The first byte of a TLS record that carries a handshake. The protocol's
// own packets begin with a letter, so one byte tells the two apart.
constexpr unsigned char kTlsHandshakeRecord = 0x16;

QString seconds(std::chrono::milliseconds time) { return QString::number(std::chrono::duration<double>(time).count()); }

}  // namespace

ClientSession::ClientSession(SessionId id, UniqueFd socket, QString peer, const SessionLimits& limits, SessionIo& io,
                             TlsSetting tls, QObject* parent)
    : QObject(parent),
      id_(id),
      socket_(std::move(socket)),
      peer_(std::move(peer)),
      limits_(limits),
      io_(io),
      tlsSetting_(tls),
      transport_(tls.context != nullptr ? Transport::Undecided : Transport::Plain),
      stream_([this](QStringView packet) { onPacket(packet); }, limits.maxPacket, limits.quietTime,
              limits.restTime) {
  interest_ = EPOLLIN;
  if (!io_.epoll().add(socket_.get(), id_, interest_)) closeOnError(errno);
}

ClientSession::~ClientSession() {
  if (!closing_) io_.epoll().remove(socket_.get());
}

void ClientSession::logIn(const QString& nickname) {
  nickname_ = nickname;
  loggedIn_ = true;
}

void ClientSession::send(const QString& packet) {
  if (closing_) return;
  const QByteArray bytes = io_.encode(packet);
  if (queue_.isEmpty()) lastProgress_ = Clock::now();
  queue_.append(bytes, io_.cause());
  io_.queued(io_.cause(), bytes.size());
  if (queue_.size() > limits_.maxQueuedBytes) {
    close(QStringLiteral("does not read what it is sent"));
    return;
  }
  if (!waitingToWrite_ && !flushScheduled_) {
    flushScheduled_ = true;
    io_.flushSoon(id_);
  }
}

void ClientSession::probe(Clock::time_point now) {
  // Before the transport is settled nothing may be written: a Probe in plain
  // text would break the handshake of a client that speaks TLS.
  if (closing_ || probeSince_ || !isSettled()) return;
  // One string for every session, so all their queues share its bytes.
  static const QString kProbe = MakeProbePacket();
  const qint64 taken = bytesTaken();
  const bool nothingAhead = queue_.isEmpty() && taken == queue_.writtenBytes();
  const SessionIo::CauseScope nobody(io_, kNoCause);
  send(kProbe);
  if (closing_) return;
  probeSince_ = now;
  probeEnd_ = queue_.writtenBytes() + queue_.size();
  // With nothing ahead of it, the probe is on the client's side at once.
  seen_ = {.taken = nothingAhead ? probeEnd_ : taken, .backedUp = false, .window = std::nullopt};
  readAtProbe_ = bytesRead_;
}

void ClientSession::checkDeadlines(Clock::time_point now, std::chrono::milliseconds probeTimeout) {
  if (closing_) return;
  if (!isSettled() && now - connectedAt_ >= limits_.handshakeTime) {
    close(transport_ == Transport::Undecided
              ? QStringLiteral("sent nothing within %1 s").arg(seconds(limits_.handshakeTime))
              : QStringLiteral("did not finish the TLS handshake within %1 s").arg(seconds(limits_.handshakeTime)));
    return;
  }
  // Whatever else it sends or answers, a connection serves nobody until it logs in.
  if (!loggedIn_ && now - connectedAt_ >= limits_.loginTime) {
    close(QStringLiteral("did not log in within %1 s")
              .arg(std::chrono::duration<double>(limits_.loginTime).count()));
    return;
  }
  // A paused client's answer may be waiting unread in its socket: its clock
  // starts again when it is read again.
  if (probeSince_ && !paused_) {
    if (lookAtProgress()) probeSince_ = now;
    if (now - *probeSince_ >= probeTimeout) {
      // Its answer reaches the server only once what it sent before is read.
      if (bytesRead_ == readAtProbe_) {
        close(QStringLiteral("did not answer the probe"));
        return;
      }
      probeSince_ = now;
      readAtProbe_ = bytesRead_;
    }
  }
  if (!queue_.isEmpty() && now - lastProgress_ >= limits_.stallTime) {
    close(QStringLiteral("does not read what it is sent"));
  }
}

bool ClientSession::lookAtProgress() {
  const TcpSendState state = tcpSendState(socket_.get());
  const Progress current{.taken = takenGiven(state.unacknowledged),
                         .backedUp = !queue_.isEmpty() || state.unsent > 0,
                         .window = state.window};
  const Progress before = std::exchange(seen_, current);
  if (current.taken > before.taken) {
    // Until the probe is on the client's side its answer cannot have come:
    // its time starts again with every step that brings it closer.
    if (before.taken < probeEnd_) return true;
    // Beyond that, a client's kernel takes whatever fits in its room, for a
    // program that has hung too, until the room is full. Only when more
    // waited for it than it had room for did its program make the room for
    // what it took.
    return before.backedUp;
  }
  // With nothing more sent, its room grows only as its program reads what
  // its kernel holds, and the probe may be at the end of that.
  return current.window && before.window && *current.window > *before.window;
}

void ClientSession::close(const QString& reason) {
  if (closing_) return;
  closing_ = true;
  waiting_.clear();
  // What it was sent will never go: whoever caused it may go on.
  queue_.clear([this](SessionId origin, qsizetype bytes) { io_.dequeued(origin, bytes); });
  io_.epoll().remove(socket_.get());
  if (transport_ == Transport::Tls) tls_->sayGoodbye();
  socket_.reset();
  QMetaObject::invokeMethod(
      this, [this, reason] { emit closed(this, reason); }, Qt::QueuedConnection);
}

void ClientSession::handleEvents(quint32 events) {
  if (closing_) return;
  if (events & EPOLLERR) {
    int error = 0;
    socklen_t length = sizeof(error);
    ::getsockopt(socket_.get(), SOL_SOCKET, SO_ERROR, &error, &length);
    closeOnError(error != 0 ? error : ECONNRESET);
    return;
  }
  if (!isSettled()) {
    settleTransport();
    return;
  }
  if (events & EPOLLOUT) flush();
  if ((events & EPOLLIN) && !paused_ && waiting_.empty()) {
    readChunk();
  } else if (events & EPOLLHUP) {
    close(QStringLiteral("disconnected"));
  }
}

void ClientSession::settleTransport() {
  if (transport_ == Transport::Handshaking) {
    continueHandshake();
    return;
  }
  unsigned char first = 0;
  if (!cameIn(::recv(socket_.get(), &first, 1, MSG_PEEK))) return;
  if (first != kTlsHandshakeRecord) {
    if (tlsSetting_.only) {
      close(QStringLiteral("sent plain text to a server that takes TLS only"));
      return;
    }
    transport_ = Transport::Plain;
    readChunk();
    return;
  }
  tls_ = std::make_unique<TlsStream>(tlsSetting_.context->current(), socket_.get());
  if (!tls_->isValid()) {
    close(QStringLiteral("cannot start TLS: %1").arg(tls_->errorText()));
    return;
  }
  transport_ = Transport::Handshaking;
  continueHandshake();
}

void ClientSession::continueHandshake() {
  const TlsStream::Result result = tls_->handshake();
  switch (result.status) {
    case TlsStream::Status::Done:
      transport_ = Transport::Tls;
      handshakeWantsWrite_ = false;
      updateInterest();
      emit secured(this);
      // What the client sent after its handshake may sit in the socket already.
      if (!closing_) readChunk();
      return;
    case TlsStream::Status::WantRead:
    case TlsStream::Status::WantWrite:
      handshakeWantsWrite_ = result.status == TlsStream::Status::WantWrite;
      updateInterest();
      return;
    case TlsStream::Status::Closed:
      close(QStringLiteral("disconnected during the TLS handshake"));
      return;
    case TlsStream::Status::Failed:
      close(QStringLiteral("TLS handshake failed: %1").arg(tls_->errorText()));
      return;
  }
}

void ClientSession::readChunk() {
  if (transport_ == Transport::Tls) {
    readTls();
    return;
  }
  std::array<char, kReadChunk> buffer;
  const ssize_t got = ::recv(socket_.get(), buffer.data(), buffer.size(), 0);
  if (!cameIn(got)) return;
  bytesRead_ += got;
  // The stream bounds what is kept beyond one chunk.
  stream_.feed(QByteArrayView(buffer.data(), got));
  if (stream_.overflowed()) close(QStringLiteral("sent %1 bytes without a packet end").arg(limits_.maxPacket));
}

void ClientSession::readTls() {
  std::array<char, kReadChunk> buffer;
  qsizetype got = 0;
  std::optional<QString> ended;
  // Whole records only, so none is left half read inside OpenSSL; the rest
  // stays in the socket, and the epoll set reports it again.
  while (buffer.size() - got >= TlsStream::kRecordText) {
    const TlsStream::Result result = tls_->read(buffer.data() + got, static_cast<qsizetype>(buffer.size()) - got);
    if (result.status == TlsStream::Status::Done) {
      got += result.bytes;
      continue;
    }
    if (result.status == TlsStream::Status::Closed) ended = QStringLiteral("disconnected");
    if (result.status == TlsStream::Status::Failed) ended = tls_->errorText();
    break;
  }
  if (got > 0) {
    bytesRead_ += got;
    stream_.feed(QByteArrayView(buffer.data(), got));
    if (stream_.overflowed()) {
      close(QStringLiteral("sent %1 bytes without a packet end").arg(limits_.maxPacket));
      return;
    }
  }
  if (ended) {
    close(*ended);
    return;
  }
  if (tls_->hasPending()) readSoon();
}

void ClientSession::readSoon() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!closing_ && !paused_ && waiting_.empty()) readChunk();
      },
      Qt::QueuedConnection);
}

void ClientSession::flush() {
  flushScheduled_ = false;
  if (closing_ || !isSettled()) return;
  if (transport_ == Transport::Tls) {
    flushTls();
    return;
  }
  const qsizetype before = queue_.size();
  const int error =
      queue_.writeTo(socket_.get(), [this](SessionId origin, qsizetype bytes) { io_.dequeued(origin, bytes); });
  if (closing_) return;  // crediting a client may not close this one, but stay safe
  if (error != 0) {
    closeOnError(error);
    return;
  }
  if (queue_.size() < before) lastProgress_ = Clock::now();
  waitingToWrite_ = !queue_.isEmpty();
  updateInterest();
}

void ClientSession::flushTls() {
  // One buffer for every session: it holds a record's text only while it is written.
  static std::array<char, TlsStream::kRecordText> record;
  const qsizetype before = queue_.size();
  bool full = false;
  while (!queue_.isEmpty() && !closing_) {
    const qsizetype wanted = tls_->pendingWrite() != 0 ? tls_->pendingWrite() : TlsStream::kRecordText;
    const qsizetype copied = queue_.copyFront(record.data(), wanted);
    const TlsStream::Result result = tls_->write(record.data(), copied);
    if (result.status == TlsStream::Status::Done) {
      queue_.markWritten(result.bytes, [this](SessionId origin, qsizetype bytes) { io_.dequeued(origin, bytes); });
      continue;
    }
    if (result.status == TlsStream::Status::WantWrite) {
      full = true;
    } else if (result.status == TlsStream::Status::Closed) {
      close(QStringLiteral("disconnected"));
    } else if (result.status == TlsStream::Status::Failed) {
      close(tls_->errorText());
    }
    // WantRead: the client's next record lets it go on; reading does not stop for writing.
    break;
  }
  if (closing_) return;
  if (queue_.size() < before) lastProgress_ = Clock::now();
  waitingToWrite_ = full;
  updateInterest();
}

void ClientSession::addCaused(qsizetype bytes) {
  caused_ += bytes;
  if (!paused_ && !closing_ && caused_ > limits_.maxCausedBytes) {
    paused_ = true;
    pausedSince_ = Clock::now();
    stream_.pause();
    io_.notePause();
    updateInterest();
  }
}

void ClientSession::removeCaused(qsizetype bytes) {
  caused_ -= bytes;
  if (paused_ && caused_ <= limits_.maxCausedBytes / 2) {
    paused_ = false;
    stream_.resume();
    io_.noteResume();
    if (probeSince_) probeSince_ = Clock::now();
    if (waiting_.empty()) {
      updateInterest();
    } else {
      // Not from here: this runs while another session writes.
      QMetaObject::invokeMethod(this, &ClientSession::routeWaiting, Qt::QueuedConnection);
    }
  }
}

void ClientSession::updateInterest() {
  if (closing_) return;
  const bool reading = !paused_ && waiting_.empty();
  quint32 wanted = (reading ? quint32(EPOLLIN) : 0u) | (waitingToWrite_ ? quint32(EPOLLOUT) : 0u);
  if (!isSettled()) wanted = handshakeWantsWrite_ ? quint32(EPOLLOUT) : quint32(EPOLLIN);
  // Text OpenSSL already holds makes the socket no more readable: read it from here.
  if (reading && transport_ == Transport::Tls && tls_->hasPending()) readSoon();
  if (wanted == interest_) return;
  interest_ = wanted;
  if (!io_.epoll().modify(socket_.get(), id_, wanted)) closeOnError(errno);
}

void ClientSession::closeOnError(int error) { close(reasonFor(error)); }

bool ClientSession::cameIn(ssize_t received) {
  if (received > 0) return true;
  if (received == 0) {
    close(QStringLiteral("disconnected"));
  } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    closeOnError(errno);
  }
  return false;
}

qint64 ClientSession::bytesTaken() const { return takenGiven(unacknowledgedBytes(socket_.get())); }

qint64 ClientSession::takenGiven(qint64 unacknowledged) const {
  return transport_ == Transport::Tls ? tls_->textTaken(unacknowledged) : queue_.writtenBytes() - unacknowledged;
}

void ClientSession::onPacket(QStringView packet) {
  if (closing_) return;
  const std::optional<ClientPacket> parsed = parseClientPacket(packet);
  if (!parsed) return;  // not a packet a client sends: ignored, like any unknown key
  if (parsed->kind == PacketKind::ProbeReply) {
    probeSince_.reset();
    return;
  }
  // A packet routed may pause this client; the rest of what it read waits.
  if (paused_ || !waiting_.empty()) {
    waiting_.push_back(std::move(*parsed));
    return;
  }
  emit packetArrived(this, *parsed);
}

void ClientSession::routeWaiting() {
  while (!closing_ && !paused_ && !waiting_.empty()) {
    const ClientPacket packet = std::move(waiting_.front());
    waiting_.pop_front();
    emit packetArrived(this, packet);
  }
  updateInterest();
}

}  // namespace yarnek::server
