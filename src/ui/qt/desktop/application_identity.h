#pragma once
// Who the program is to the desktop: its name, its icon, and the name of its
// menu entry, by which Wayland compositors, docks, task managers and the
// notification service match its windows to the entry.

namespace yarnek::qtui {

// The menu entry's file name without ".desktop": the application id.
inline constexpr char16_t kDesktopEntryName[] = u"yarnek-chat";

// Once the application object exists, before the first window is shown.
void identifyApplication();

}  // namespace yarnek::qtui
