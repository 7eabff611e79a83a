#pragma once
// Waiting for a window to become the active one on any platform. A Wayland
// compositor activates a window when it chooses, and Qt there does not claim
// to activate windows, so QTest::qWaitForWindowActive would wait only for the
// window to be exposed, not for the keyboard.

#include "wait_until.h"

#include <QWidget>

namespace yarnek::test {

inline bool waitForActiveWindow(const QWidget* window) {
  return waitUntil([window] { return window->isActiveWindow(); });
}

}  // namespace yarnek::test
