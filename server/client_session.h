#pragma once
// One client connection: reads and frames what the client sends, queues what
// the server sends it, keeps it honest about probes, and bounds what it may
// make the server hold both ways. The user behind it (nickname, logged in) is
// recorded here too; which room it is in is the room registry's business.
//
// What one client can make the server hold, at most:
//  - reading: the framer's held piece (maxPacket characters, two bytes each),
//    and the packets of one read chunk (kReadChunk) that wait while the
//    client is paused;
//  - writing: the bytes its packets made the server queue for others and for
//    itself. Once they pass maxCausedBytes, its socket is no longer read and
//    its packets already read wait, so past that bound only the one packet
//    being routed still goes out: at most maxCausedBytes plus that packet
//    times its receivers. The receivers share one array per packet, so the
//    memory behind it is maxCausedBytes plus that one packet (at most
//    maxPacket bytes and the names the server adds), plus a few dozen bytes of
//    bookkeeping per receiver.
// With the defaults, about 2 MiB + 128 KiB reading and 1 MiB + 1 MiB writing.
//
// A TLS client adds OpenSSL's state for its connection: while it is busy,
// one record buffer each way (about 17 KiB each, given back once idle) and
// the handshake's state until the handshake ends (a few KiB, at most about
// 130 KiB for the longest hello OpenSSL takes); idle, the session, its keys
// and cipher contexts, about 24 KiB (bench_server_load measures it). The
// text it reads is decrypted into the same read chunk, and what it is sent
// is copied a record at a time into one buffer every session shares.

#include "server/net/tls_stream.h"
#include "server/net/unique_fd.h"
#include "server/outgoing_queue.h"
#include "server/protocol/client_packet_stream.h"
#include "server/protocol/client_packets.h"
#include "server/session_id.h"
#include "server/session_io.h"

#include <QObject>
#include <QString>

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

namespace yarnek::server {

struct SessionLimits {
  qsizetype maxPacket = ClientPacketStream::kDefaultMaxPacket;
  // Unsent bytes a client's packets may make the server hold, summed over
  // every receiver, before its socket stops being read; it is read again
  // once they fall to half.
  qsizetype maxCausedBytes = 1 << 20;
  // A client with bytes waiting that takes none of them for this long is dropped.
  std::chrono::milliseconds stallTime{10'000};
  // The longest one reader may keep a client paused: past it, the reader
  // holding the most of what that client's packets made the server hold is
  // dropped, so a reader that takes a little now and then cannot stop a room.
  std::chrono::milliseconds maxPauseTime{10'000};
  // A connection that has not logged in this long after it was made is
  // dropped: it holds a descriptor and serves nobody.
  std::chrono::milliseconds loginTime{30'000};
  // Where TLS is on: a connection that has not sent its first byte, or not
  // finished its TLS handshake, this long after it was made is dropped,
  // however it trickles, whatever the login time.
  std::chrono::milliseconds handshakeTime{30'000};
  // A safety net only: the bound on maxCausedBytes keeps a reader's queue far
  // below it unless very many clients write to the same slow reader.
  qsizetype maxQueuedBytes = 64 << 20;
  std::chrono::milliseconds quietTime = ClientPacketStream::kDefaultQuietTime;
  std::chrono::milliseconds restTime = FramerSettings().restTime;
};

class TlsContext;

// Whether a connection may speak TLS (its first byte opens a handshake) and
// whether it must.
struct TlsSetting {
  const TlsContext* context = nullptr;  // none: plain text only, the first byte unlooked at
  bool only = false;
};

class ClientSession : public QObject, public SessionIo::Session {
  Q_OBJECT

 public:
  using Clock = std::chrono::steady_clock;

  // What is read from the socket at a time: one chunk per wake keeps a busy
  // client from starving the others.
  static constexpr qsizetype kReadChunk = 64 * 1024;

  // Takes ownership of the connected, non-blocking socket and puts it in the
  // server's epoll set under its id.
  ClientSession(SessionId id, UniqueFd socket, QString peer, const SessionLimits& limits, SessionIo& io,
                TlsSetting tls = {}, QObject* parent = nullptr);
  ~ClientSession() override;

  SessionId id() const { return id_; }
  QString peer() const { return peer_; }  // address:port, for the log

  // Its TLS version and cipher once its handshake is done; empty for plain text.
  QString tlsDescription() const { return transport_ == Transport::Tls ? tls_->description() : QString(); }

  bool isLoggedIn() const { return loggedIn_; }
  const QString& nickname() const { return nickname_; }
  void logIn(const QString& nickname);

  // Queues a packet, put down to the client whose packet is being routed;
  // does nothing once the session is closing.
  void send(const QString& packet);

  // Sends a Probe unless one is still unanswered.
  void probe(Clock::time_point now);
  // Drops the client if its probe has gone unanswered for `probeTimeout`
  // since the probe reached the client's side, or since the client last
  // showed its program reading (it took bytes it had to make room for, or
  // its window opened) or sent anything; or if bytes have waited for it and
  // it took none for the stall time. What its kernel takes into room it
  // already had proves nothing: it takes that for a program that has hung.
  // Drops it too if it has not logged in within the login time.
  void checkDeadlines(Clock::time_point now, std::chrono::milliseconds probeTimeout);

  // Drops the connection at once; closed() follows from the event loop.
  void close(const QString& reason);
  bool isClosing() const { return closing_; }

  // What the epoll set reported for this socket.
  void handleEvents(quint32 events);
  // Writes what the socket takes now.
  void flush() override;
  qsizetype queuedBytes() const { return queue_.size(); }
  // What waits here that `origin`'s packets caused; a walk over the queue.
  qsizetype queuedFrom(SessionId origin) const { return queue_.bytesFrom(origin); }

  // Bytes this client's packets made some session queue, and bytes of those let go.
  void addCaused(qsizetype bytes) override;
  void removeCaused(qsizetype bytes) override;
  bool isPaused() const { return paused_; }
  // Since when it has been paused, or since a reader was dropped for holding
  // it paused too long: the next one's wait counts from then.
  Clock::time_point pausedSince() const { return pausedSince_; }
  void restartPause(Clock::time_point now) { pausedSince_ = now; }

 signals:
  void packetArrived(yarnek::server::ClientSession* session,
                     const yarnek::server::ClientPacket& packet);
  // Emitted once, from the event loop, never from inside send() or a
  // packetArrived handler, so the owner may tidy up there without care.
  void closed(yarnek::server::ClientSession* session, const QString& reason);
  // Its TLS handshake is done; from the event loop's handling of its socket.
  void secured(yarnek::server::ClientSession* session);

 private:
  enum class Transport {
    Undecided,    // TLS is on and the first byte has not come yet
    Handshaking,  // it began with a TLS handshake, not finished yet
    Plain,
    Tls,
  };
  bool isSettled() const { return transport_ == Transport::Plain || transport_ == Transport::Tls; }
  void settleTransport();
  void continueHandshake();
  void readTls();
  void flushTls();
  void readSoon();

  void readChunk();
  void onPacket(QStringView packet);
  void routeWaiting();
  void updateInterest();
  void closeOnError(int error);
  // What recv() returning `received` means: true when bytes came; an end or
  // a failure closes the session, and an empty socket waits for the next event.
  bool cameIn(ssize_t received);
  // The bytes of its stream the client's side has acknowledged.
  qint64 bytesTaken() const;
  // ...given the bytes written to the socket its kernel has not had acknowledged.
  qint64 takenGiven(qint64 unacknowledged) const;

  SessionId id_;
  UniqueFd socket_;
  QString peer_;
  SessionLimits limits_;
  SessionIo& io_;
  TlsSetting tlsSetting_;
  Transport transport_;
  std::unique_ptr<TlsStream> tls_;
  bool handshakeWantsWrite_ = false;
  ClientPacketStream stream_;
  OutgoingQueue queue_;
  std::deque<ClientPacket> waiting_;  // read while paused, routed in order once resumed
  QString nickname_;
  // How far the client's side had taken its stream when last looked at.
  struct Progress {
    qint64 taken = 0;
    bool backedUp = false;  // more waited for it, here or in the kernel, than it had room for
    std::optional<qint64> window;
  };
  // Looks again while a probe is unanswered; true if what the client's side
  // did since the last look gives the probe's time a fresh start.
  bool lookAtProgress();

  // Whence the unanswered probe's time counts: when it was sent, the last
  // look that found the client at work, or when it was last read or resumed.
  std::optional<Clock::time_point> probeSince_;
  qint64 probeEnd_ = 0;  // the offset in the stream just past the probe
  Progress seen_;
  qint64 readAtProbe_ = 0;
  qint64 bytesRead_ = 0;
  Clock::time_point connectedAt_ = Clock::now();
  Clock::time_point pausedSince_{};
  Clock::time_point lastProgress_{};  // when the queue last began to fill or was written to
  qsizetype caused_ = 0;
  quint32 interest_ = 0;
  bool waitingToWrite_ = false;  // the socket was full; the epoll set says when it is not
  bool flushScheduled_ = false;
  bool paused_ = false;
  bool loggedIn_ = false;
  bool closing_ = false;
};

}  // namespace yarnek::server
