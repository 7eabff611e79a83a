#include "server/chat_server.h"

#include "server/log_escaping.h"
#include "server/net/errno_text.h"
#include "server/net/open_file_limit.h"

#include <sys/epoll.h>

#include <algorithm>

namespace yarnek::server {
namespace {

constexpr quint64 kListenerKey = 0;
constexpr int kSpareDescriptors = 16;

// Often enough that a deadline is met within a quarter of the shortest time
// the server keeps, rarely enough that a pass over every session stays cheap.
std::chrono::milliseconds tickInterval(const ServerOptions& options) {
  auto shortest = std::min({options.probeInterval, options.probeTimeout, options.limits.stallTime,
                            options.limits.maxPauseTime, options.limits.loginTime});
  if (!options.tlsCertificateFile.isEmpty()) shortest = std::min(shortest, options.limits.handshakeTime);
  return std::clamp(shortest / 4, std::chrono::milliseconds(10), std::chrono::milliseconds(1000));
}

}  // namespace

ChatServer::ChatServer(ServerOptions options, Logger log, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      log_(std::move(log)),
      epoll_([this](quint64 key, quint32 events) { handleReady(key, events); }, [this] { io_.flushPending(); }),
      io_([this](SessionId id) -> SessionIo::Session* { return sessions_.value(id); }, epoll_),
      listener_(options_.acceptFault),
      perAddress_(options_.maxPerAddress, options_.countLoopback),
      rooms_(options_.maxRooms),
      router_(rooms_, sessions_, [this](const QString& line) { this->log(line); }) {
  for (const QString& room : options_.rooms) rooms_.addPermanentRoom(room);
  tick_.setInterval(tickInterval(options_));
  connect(&tick_, &QTimer::timeout, this, &ChatServer::tick);
  acceptRetry_.setSingleShot(true);
  acceptRetry_.setInterval(options_.acceptRetryTime);
  connect(&acceptRetry_, &QTimer::timeout, this, [this] { setAccepting(true); });
}

ChatServer::~ChatServer() {
  if (listener_.fd() >= 0) epoll_.remove(listener_.fd());
  listener_.close();
  // Sessions go without a word to anyone: the whole server is stopping.
  const QList<ClientSession*> sessions = sessions_.values();
  sessions_.clear();
  for (ClientSession* session : sessions) {
    session->disconnect(this);
    delete session;
  }
}

bool ChatServer::listen() {
  if (!options_.tlsCertificateFile.isEmpty()) {
    tls_ = std::make_unique<TlsContext>(options_.tlsCertificateFile, options_.tlsKeyFile);
    if (const std::optional<QString> failed = tls_->load()) {
      log(QStringLiteral("cannot start TLS: %1").arg(*failed));
      return false;
    }
    if (const std::optional<QString> warning = tls_->keyWarning()) log(*warning);
  }
  if (!epoll_.isValid() || !listener_.listen(options_.address, options_.port) ||
      !epoll_.add(listener_.fd(), kListenerKey, EPOLLIN)) {
    log(QStringLiteral("cannot listen on %1:%2: %3")
            .arg(options_.address.toString())
            .arg(options_.port)
            .arg(listener_.errorString()));
    return false;
  }
  accepting_ = true;
  openFileLimit_ = openFileLimit();
  const QString speaks = !tls_                ? QString()
                         : options_.tlsOnly ? QStringLiteral(", TLS only")
                                            : QStringLiteral(", TLS and plain text");
  log(QStringLiteral("listening on %1:%2%3").arg(address().toString()).arg(port()).arg(speaks));
  nextProbe_ = ClientSession::Clock::now() + options_.probeInterval;
  tick_.start();
  return true;
}

bool ChatServer::reloadTls() {
  if (!tls_) {
    log(QStringLiteral("no TLS certificate to read again"));
    return false;
  }
  if (const std::optional<QString> failed = tls_->load()) {
    log(QStringLiteral("cannot read the TLS certificate and key again, keeping the ones in use: %1").arg(*failed));
    return false;
  }
  if (const std::optional<QString> warning = tls_->keyWarning()) log(*warning);
  log(QStringLiteral("read the TLS certificate and key again; new connections get them"));
  return true;
}

void ChatServer::handleReady(quint64 key, quint32 events) {
  if (key == kListenerKey) {
    acceptPending();
  } else if (ClientSession* session = sessions_.value(key)) {
    session->handleEvents(events);
  }
}

void ChatServer::acceptPending() {
  int transientFailures = 0;
  for (int i = 0; i < EpollSet::kBatch; ++i) {
    std::optional<TcpListener::Accepted> accepted = listener_.accept();
    if (!accepted) {
      const int error = listener_.lastAcceptError();
      if (error == 0) return;  // nobody else waits
      if (TcpListener::isTransient(error)) {
        ++transientFailures;
        continue;
      }
      // Out of files or memory, most likely: the pending connection stays in
      // the backlog, and accepting waits for a session to close or for the
      // retry timer rather than waking for it again and again.
      stopAccepting(QStringLiteral("cannot accept a connection: %1").arg(errnoText(error)), Retry::OnCloseOrTimer);
      return;
    }
    if (!perAddress_.admit(nextId_, accepted->address)) {
      // Closed at once, so it costs no descriptor for longer than this.
      log(QStringLiteral("refused a connection from %1: its address holds the limit of %2 connections")
              .arg(accepted->peer)
              .arg(perAddress_.limit()));
      continue;
    }
    // The process keeps a few descriptors spare: Qt, the C library and the
    // sanitizers open files of their own, and fail in odd places without.
    const int fd = accepted->fd.get();
    const bool nearLimit = fd >= openFileLimit_ - kSpareDescriptors;
    if (fd < openFileLimit_ - 2 * kSpareDescriptors) acceptFailing_ = false;  // well clear: a new episode logs again
    const SessionId id = nextId_++;
    auto* session = new ClientSession(id, std::move(accepted->fd), accepted->peer, options_.limits, io_,
                                      TlsSetting{tls_.get(), options_.tlsOnly}, this);
    sessions_.insert(id, session);
    connect(session, &ClientSession::packetArrived, this, [this](ClientSession* from, const ClientPacket& packet) {
      if (from->isClosing()) return;
      const SessionIo::CauseScope cause(io_, from->id());
      router_.route(*from, packet);
    });
    connect(session, &ClientSession::closed, this, &ChatServer::onClosed);
    connect(session, &ClientSession::secured, this, [this](ClientSession* secured) {
      log(QStringLiteral("#%1 speaks %2").arg(secured->id()).arg(secured->tlsDescription()));
    });
    log(QStringLiteral("#%1 connected from %2").arg(id).arg(session->peer()));
    if (nearLimit) {
      // Only a session closing frees descriptors: a timer would let in one
      // more each time, into the spare ones.
      stopAccepting(
          QStringLiteral("cannot accept more connections: near the limit of %1 open files").arg(openFileLimit_),
          Retry::OnClose);
      return;
    }
  }
  // Every try failed on its own connection: one that failing leaves in the
  // backlog (a security module's EPERM) would otherwise be met again at once.
  if (transientFailures == EpollSet::kBatch) {
    stopAccepting(QStringLiteral("cannot accept a connection: %1").arg(errnoText(listener_.lastAcceptError())),
                  Retry::OnCloseOrTimer);
  }
}

void ChatServer::stopAccepting(const QString& why, Retry retry) {
  if (!acceptFailing_) log(why);
  acceptFailing_ = true;
  setAccepting(false);
  if (retry == Retry::OnCloseOrTimer) {
    acceptRetry_.start();
  } else {
    acceptRetry_.stop();
  }
}

void ChatServer::setAccepting(bool accepting) {
  if (accepting == accepting_ || listener_.fd() < 0) return;
  accepting_ = accepting;
  epoll_.modify(listener_.fd(), kListenerKey, accepting ? quint32(EPOLLIN) : 0u);
}

void ChatServer::onClosed(ClientSession* session, const QString& reason) {
  sessions_.remove(session->id());
  perAddress_.release(session->id());
  router_.sessionClosed(*session);
  log(QStringLiteral("#%1 closed: %2").arg(session->id()).arg(reason));
  session->deleteLater();
  setAccepting(true);
}

void ChatServer::tick() {
  const auto now = ClientSession::Clock::now();
  const bool probeNow = now >= nextProbe_;
  if (probeNow) nextProbe_ = now + options_.probeInterval;
  for (ClientSession* session : std::as_const(sessions_)) {
    session->checkDeadlines(now, options_.probeTimeout);
    if (probeNow) session->probe(now);
    if (session->isPaused() && now - session->pausedSince() >= options_.limits.maxPauseTime) {
      dropSlowestReaderOf(*session, now);
    }
  }
}

void ChatServer::dropSlowestReaderOf(ClientSession& talker, ClientSession::Clock::time_point now) {
  // Rare, so a walk over every queue costs nothing that matters.
  ClientSession* slowest = nullptr;
  qsizetype most = 0;
  for (ClientSession* reader : std::as_const(sessions_)) {
    const qsizetype held = reader->queuedFrom(talker.id());
    if (held > most) {
      most = held;
      slowest = reader;
    }
  }
  // Should the talker stay paused, the next reader holding it gets a wait of its own.
  talker.restartPause(now);
  if (slowest == nullptr) return;
  const double seconds = std::chrono::duration<double>(options_.limits.maxPauseTime).count();
  slowest->close(QStringLiteral("too slow to take what the room sends (held #%1 up for %2 s)")
                     .arg(talker.id())
                     .arg(seconds));
}

void ChatServer::log(const QString& line) const {
  // Every line passes here, so text a client chose is escaped whoever wrote it in.
  if (log_) log_(escapeForLog(line));
}

}  // namespace yarnek::server
