#pragma once
// The program's icons, drawn in code so no image file has to travel with it,
// and only when first shown (a window manager asks), not while the program starts.

#include <QIcon>

namespace yarnek::qtui {

// A speech bubble: the login, room list and room chat windows.
QIcon applicationIcon();
// Two overlapping bubbles: a private conversation window.
QIcon conversationIcon();

}  // namespace yarnek::qtui
