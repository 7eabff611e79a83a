#pragma once
// Bounded waits for tests that let the Qt event loop run meanwhile, so the
// code under test (client and server alike, all on this thread) keeps working.

#include <chrono>
#include <functional>

namespace yarnek::test {

inline constexpr std::chrono::milliseconds kDefaultWait{5000};

// Lets events run until done() holds or the timeout passes; returns done().
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kDefaultWait);

// Lets events run for the whole duration (to see that nothing more happens).
void pumpEvents(std::chrono::milliseconds duration);

}  // namespace yarnek::test
