#pragma once
// How long the event loop was kept from running: a timer ticks every few
// milliseconds, and the longest gap between two ticks (less the interval) is
// how long a click or a key would have waited at worst. Reported, never
// asserted: it depends on the machine.

#include <QElapsedTimer>
#include <QTimer>

#include <chrono>

namespace yarnek::test {

class EventLoopLatency {
 public:
  EventLoopLatency();
  void start();
  void stop();
  // The longest delay of a tick beyond its interval, in milliseconds.
  double worstDelayMs() const { return worstDelayMs_; }

 private:
  static constexpr std::chrono::milliseconds kInterval{5};
  QTimer ticker_;
  QElapsedTimer sinceLastTick_;
  double worstDelayMs_ = 0;
};

}  // namespace yarnek::test
