#pragma once
// Many sockets behind one Qt socket notifier. Qt's event dispatcher looks at
// every notifier it has on each wake, so one notifier per client would make
// each wake cost as much as there are clients; here the kernel keeps the set
// and hands back only the descriptors that are ready, a bounded batch per
// wake, so the server stays fair to the rest of the event loop it runs in.
//
// Level-triggered: whatever a batch leaves unhandled is reported again on the
// next wake. Each descriptor is known by a key chosen by the owner, never by
// a pointer, so a handler may close others in the same batch safely: their
// stale events carry a key the owner no longer knows.

#include "server/net/unique_fd.h"

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace yarnek::server {

class EpollSet : public QObject {
  Q_OBJECT

 public:
  using ReadyHandler = std::function<void(quint64 key, quint32 events)>;
  using BatchEndHandler = std::function<void()>;

  static constexpr int kBatch = 256;

  EpollSet(ReadyHandler onReady, BatchEndHandler onBatchEnd, QObject* parent = nullptr);
  ~EpollSet() override;

  bool isValid() const { return epoll_.isValid(); }

  // `events` are EPOLLIN / EPOLLOUT; errors and hang-ups are always reported.
  bool add(int fd, quint64 key, quint32 events);
  bool modify(int fd, quint64 key, quint32 events);
  void remove(int fd);

 private:
  void handleReady();

  ReadyHandler onReady_;
  BatchEndHandler onBatchEnd_;
  UniqueFd epoll_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace yarnek::server
