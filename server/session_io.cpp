#include "server/session_io.h"

#include "protocol/windows1252.h"

#include <algorithm>
#include <utility>

namespace yarnek::server {

SessionIo::SessionIo(FindSession findSession, EpollSet& epoll, QObject* parent)
    : QObject(parent), findSession_(std::move(findSession)), epoll_(epoll) {}

QByteArray SessionIo::encode(const QString& packet) {
  // lastPacket_ keeps its array alive and unchanged, so the same address and
  // size can only be the same text.
  if (packet.constData() != lastPacket_.constData() || packet.size() != lastPacket_.size()) {
    lastPacket_ = packet;
    lastEncoded_ = encodeWindows1252(packet);
  }
  return lastEncoded_;
}

void SessionIo::queued(SessionId origin, qsizetype bytes) {
  stats_.queuedBytes += bytes;
  stats_.peakQueuedBytes = std::max(stats_.peakQueuedBytes, stats_.queuedBytes);
  if (Session* session = findSession_(origin)) session->addCaused(bytes);
}

void SessionIo::dequeued(SessionId origin, qsizetype bytes) {
  stats_.queuedBytes -= bytes;
  // An origin that has left has nothing to be credited.
  if (Session* session = findSession_(origin)) session->removeCaused(bytes);
}

void SessionIo::flushSoon(SessionId session) {
  toFlush_.append(session);
  if (!flushPosted_) {
    flushPosted_ = true;
    QMetaObject::invokeMethod(this, &SessionIo::flushPending, Qt::QueuedConnection);
  }
}

void SessionIo::flushPending() {
  flushPosted_ = false;
  // Writing credits senders, which may queue more for a later pass; the
  // list is taken first so nothing added meanwhile is lost.
  const QList<SessionId> ids = std::exchange(toFlush_, {});
  for (SessionId id : ids) {
    if (Session* session = findSession_(id)) session->flush();
  }
}

}  // namespace yarnek::server
