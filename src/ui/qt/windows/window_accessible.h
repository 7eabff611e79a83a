#pragma once
// What a screen reader learns of the windows and their status bars, where
// Qt's own guess is wrong: a window of ours is a plain widget to Qt, which it
// calls a filler, so "read title" finds none, and so is a status bar of
// panels, so "read status bar" finds none.

namespace yarnek::qtui {

// Makes Qt's accessibility present every window as a window named by the
// title it shows, and every panel status bar as a status bar named by the
// text its panels show; once is enough.
void installWindowAccessibility();

}  // namespace yarnek::qtui
