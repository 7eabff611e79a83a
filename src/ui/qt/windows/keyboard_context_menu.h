#pragma once
// The keyboard's two ways to a context menu, as the desktop has them: the
// Menu key, which the window system turns into a context menu request, and
// Shift+F10, which it does not (Qt leaves that key to the widget, and no
// widget of ours takes it). Both open the menu a right click opens, at the
// focused control's insertion point, with its first entry the keyboard can
// pick active, so that a screen reader reads it out and Enter picks it.

namespace yarnek::qtui {

// Watches every widget of the program; once is enough.
void installKeyboardContextMenus();

}  // namespace yarnek::qtui
