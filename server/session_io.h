#pragma once
// What the sessions of one server share for their I/O: the one epoll set
// every socket is in, the client whose packet is being routed (every byte
// queued meanwhile is put down to it), the count of what each client has
// made the server hold, and the sessions with bytes to write before the
// event loop goes back to waiting. It sees a session only through
// SessionIo::Session, so sessions depend on it and never the other way round.

#include "server/net/epoll_set.h"
#include "server/session_id.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace yarnek::server {

struct OutgoingStats {
  qsizetype queuedBytes = 0;      // waiting in every session's queue together
  qsizetype peakQueuedBytes = 0;  // the most there ever was
  qint64 pauses = 0;              // times a client's socket stopped being read
  qint64 resumes = 0;             // ...and was read again
};

class SessionIo : public QObject {
  Q_OBJECT

 public:
  // What of a session SessionIo works with: it tells the session what its
  // packets made others hold, and when to write what waits for it.
  class Session {
   public:
    virtual void addCaused(qsizetype bytes) = 0;
    virtual void removeCaused(qsizetype bytes) = 0;
    virtual void flush() = 0;

   protected:
    ~Session() = default;
  };
  // The live session with this id, or none once it has closed.
  using FindSession = std::function<Session*(SessionId id)>;

  SessionIo(FindSession findSession, EpollSet& epoll, QObject* parent = nullptr);

  EpollSet& epoll() { return epoll_; }

  // While one lives, every byte queued is put down to `cause`.
  class CauseScope {
   public:
    CauseScope(SessionIo& io, SessionId cause) : io_(io), previous_(io.cause_) { io.cause_ = cause; }
    ~CauseScope() { io_.cause_ = previous_; }
    CauseScope(const CauseScope&) = delete;
    CauseScope& operator=(const CauseScope&) = delete;

   private:
    SessionIo& io_;
    SessionId previous_;
  };
  SessionId cause() const { return cause_; }

  // The bytes of a packet. The router hands the same string to every
  // receiver of a room message, so it is encoded once and every queue
  // shares the one array.
  QByteArray encode(const QString& packet);

  // A session queued, or let go of (written or forgotten), bytes `origin` caused.
  void queued(SessionId origin, qsizetype bytes);
  void dequeued(SessionId origin, qsizetype bytes);
  void notePause() { ++stats_.pauses; }
  void noteResume() { ++stats_.resumes; }
  const OutgoingStats& stats() const { return stats_; }

  // The session has bytes to write: it writes them once the current batch
  // of events is handled, or on the next pass of the event loop.
  void flushSoon(SessionId session);
  void flushPending();

 private:
  FindSession findSession_;
  EpollSet& epoll_;
  SessionId cause_ = kNoCause;
  QString lastPacket_;  // held, so a string at its address is this one
  QByteArray lastEncoded_;
  OutgoingStats stats_;
  QList<SessionId> toFlush_;
  bool flushPosted_ = false;
};

}  // namespace yarnek::server
