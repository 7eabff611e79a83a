#pragma once
// How long the client waits before each attempt to connect again after it
// lost a logged-in session: soon at first, then doubling up to a longest
// wait. Each wait is drawn between half its nominal length and the whole,
// so many clients that lost one server do not all come back at once.

#include <chrono>

namespace yarnek {

struct RetrySchedule {
  std::chrono::milliseconds first{2000};    // the first attempt comes within this
  std::chrono::milliseconds longest{30000};  // never longer between attempts

  // The wait before attempt `attempt` (0 for the first), for `chance` in [0, 1).
  std::chrono::milliseconds delay(int attempt, double chance) const;
};

// The schedule for the program: the one above, or the two waits (first and
// longest, in milliseconds) that YARNEK_RETRY gives as "first,longest", which
// lets tests and benchmarks wait less.
RetrySchedule retryScheduleFromEnvironment();

}  // namespace yarnek
