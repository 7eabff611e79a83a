#include "wait_until.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace yarnek::test {
namespace {

// Runs the event loop for `slice`; it sleeps while nothing happens, so a
// wait never spins.
void runEventsFor(std::chrono::milliseconds slice) {
  QEventLoop loop;
  QTimer::singleShot(slice, &loop, &QEventLoop::quit);
  loop.exec();
}

constexpr std::chrono::milliseconds kSlice{2};

}  // namespace

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const QDeadlineTimer deadline(timeout);
  while (!done()) {
    if (deadline.hasExpired()) return done();
    runEventsFor(qMin(kSlice, std::chrono::milliseconds(qMax<qint64>(1, deadline.remainingTime()))));
  }
  return true;
}

void pumpEvents(std::chrono::milliseconds duration) {
  const QDeadlineTimer deadline(duration);
  while (!deadline.hasExpired()) {
    runEventsFor(std::chrono::milliseconds(qMax<qint64>(1, deadline.remainingTime())));
  }
}

bool letPendingEventsRun(std::chrono::milliseconds timeout) {
  int ticks = 0;
  QTimer marker;
  marker.setInterval(std::chrono::milliseconds(1));
  QObject::connect(&marker, &QTimer::timeout, [&ticks] { ++ticks; });
  marker.start();
  return waitUntil([&ticks] { return ticks >= 3; }, timeout);
}

}  // namespace yarnek::test
