#pragma once
// Where a notification daemon shows its popup on the X display. The daemon
// draws into a window of its own that no window manager frames and Qt does
// not know, so it is found by its window name, the way xwininfo finds it.

#include <QRect>
#include <QString>

#include <optional>

namespace yarnek::e2e {

// The popup's area on the screen; nothing while no popup is shown (the daemon
// keeps its window unmapped between notifications) or when xwininfo is missing.
std::optional<QRect> notificationPopup(const QString& windowName);

}  // namespace yarnek::e2e
