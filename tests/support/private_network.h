#pragma once
// A network of the process's own, to play a network that vanishes without a
// word: the process leaves the machine's network for an empty one of its own
// (a network namespace), whose loopback link it then takes down and brings up
// at will. Needs the right to make one (root, as in CI); where that is
// refused, enterPrivateNetwork says why and nothing changes.
//
// Call it first thing in main, before any thread starts: a namespace is a
// thread's own, and only threads started after it share it.

#include <QString>

namespace yarnek::test {

// Empty when the process is now in its own network with loopback up; else why not.
QString enterPrivateNetwork();
// Takes the loopback link down or up; empty on success, else why not.
QString setLoopbackUp(bool up);

}  // namespace yarnek::test
