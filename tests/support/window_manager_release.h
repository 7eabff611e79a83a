#pragma once
// Waiting for the window manager to let go of a window the program hid. A
// window shown again before the manager has taken in that it went (on X11,
// until it removes the window's WM_STATE) can be left unmapped by the
// manager, which still counts it as its own. A person never comes back that
// fast; a test that leaves a window and returns to it at once waits for this
// first. On any platform but X11 there is nothing to wait for.

class QWidget;

namespace yarnek::test {

bool waitUntilTheWindowManagerLetsGo(const QWidget* window);

}  // namespace yarnek::test
