/*
 * Finds the longest time between two timer ticks, less the interval. start() clears the maximum
 * and opens the first gap, each tick closes one gap and opens the next, and stop() closes the
 * last.
 */
#include "event_loop_latency.h"

#include <algorithm>

namespace yarnek::test {

EventLoopLatency::EventLoopLatency() {
  ticker_.setTimerType(Qt::PreciseTimer);
  ticker_.setInterval(kInterval);
  QObject::connect(&ticker_, &QTimer::timeout, [this] {
    const double gapMs = static_cast<double>(sinceLastTick_.nsecsElapsed()) / 1e6;
    // A gap of 42 ms counts as 37 with the 5 ms interval; a tick that comes early gives a negative
    // delay, which max() discards.
    worstDelayMs_ = std::max(worstDelayMs_, gapMs - static_cast<double>(kInterval.count()));
    sinceLastTick_.restart();
  });
}

void EventLoopLatency::start() {
  worstDelayMs_ = 0;
  sinceLastTick_.start();
  ticker_.start();
}

void EventLoopLatency::stop() {
  // A gap still open when the work ends counts as well.
  const double gapMs = static_cast<double>(sinceLastTick_.nsecsElapsed()) / 1e6;
  worstDelayMs_ = std::max(worstDelayMs_, gapMs - static_cast<double>(kInterval.count()));
  ticker_.stop();
}

}  // namespace yarnek::test
