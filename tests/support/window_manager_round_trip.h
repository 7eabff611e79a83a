#pragma once
// Waiting until the window manager has dealt with all it was sent about a
// window so far (its map, a request to activate it) and the program has
// read what came of it. Which window gets the keyboard is the manager's
// decision, taken in its own time: a test that checks the keyboard stayed
// where it was has no change to wait for, so it waits for this instead. The
// manager takes its messages in order: it is asked to change a state of the
// window and then to undo it, the second time after the focus events that
// came before its first answer; then the program is sent a message of its
// own, which it reads after every event sent to it before.
// Only on X11; false elsewhere, or when an answer did not come in time.

class QWidget;

namespace yarnek::test {

// `window` is shown and in the manager's hands; its states end as they were.
bool waitUntilTheWindowManagerHasCaughtUp(const QWidget* window);

}  // namespace yarnek::test
