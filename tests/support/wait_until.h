#pragma once
// Bounded waits for tests that let the Qt event loop run meanwhile, so the
// code under test (client and server alike, all on this thread) keeps working.

#include <chrono>
#include <functional>

namespace yarnek::test {

// Long enough for a loaded machine under the sanitizers; a wait that succeeds
// returns as soon as its condition holds, so the bound costs nothing.
inline constexpr std::chrono::milliseconds kDefaultWait{15000};

// Lets events run until done() holds or the timeout passes; returns done().
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kDefaultWait);

// Lets events run for the whole duration (to see that nothing more happens).
void pumpEvents(std::chrono::milliseconds duration);

// Lets events run until a 1 ms timer started now has ticked three times: by
// then every event posted before has run, and every timer that short started
// before and still running has ticked. False if that took past the timeout.
bool letPendingEventsRun(std::chrono::milliseconds timeout = kDefaultWait);

}  // namespace yarnek::test
