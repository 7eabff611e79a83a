/*
 * An epoll descriptor is itself readable while a member is ready, so a single read notifier on it
 * wakes handleReady, which passes each event to onReady_ and then calls onBatchEnd_ once.
 */
#include "server/net/epoll_set.h"

#include <sys/epoll.h>

#include <array>

namespace yarnek::server {

EpollSet::EpollSet(ReadyHandler onReady, BatchEndHandler onBatchEnd, QObject* parent)
    : QObject(parent),
      onReady_(std::move(onReady)),
      onBatchEnd_(std::move(onBatchEnd)),
      epoll_(::epoll_create1(EPOLL_CLOEXEC)) {
  // Without an epoll descriptor there is nothing to watch; isValid() tells the owner.
  if (!epoll_.isValid()) return;
  notifier_ = std::make_unique<QSocketNotifier>(epoll_.get(), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &EpollSet::handleReady);
}

EpollSet::~EpollSet() { notifier_.reset(); }

bool EpollSet::add(int fd, quint64 key, quint32 events) {
  epoll_event event{};
  event.events = events;
  event.data.u64 = key;
  return ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, fd, &event) == 0;
}

bool EpollSet::modify(int fd, quint64 key, quint32 events) {
  epoll_event event{};
  event.events = events;
  event.data.u64 = key;
  return ::epoll_ctl(epoll_.get(), EPOLL_CTL_MOD, fd, &event) == 0;
}

void EpollSet::remove(int fd) { ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, fd, nullptr); }

void EpollSet::handleReady() {
  std::array<epoll_event, kBatch> ready;
  // The zero timeout keeps the event loop from blocking here. On failure the count is -1, so no
  // event is handled, yet the batch end still runs.
  const int count = ::epoll_wait(epoll_.get(), ready.data(), kBatch, 0);
  for (int i = 0; i < count; ++i) onReady_(ready[i].data.u64, ready[i].events);
  onBatchEnd_();
}

}  // namespace yarnek::server
