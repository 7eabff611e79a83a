#pragma once
// The lock a window shows while its session runs over TLS: at the right end
// of the window's status bar where it has one, else beside its menus, else
// in its bottom right corner,
// telling on hover the server and its certificate. A plain session's windows
// have none: the lock is made by the first secure session and hidden after.

#include <QString>
#include <QWidget>

#include <optional>

namespace yarnek::qtui {

inline constexpr char kSecurityLockName[] = "lblSecure";

// Nothing: hidden, if the window has one.
void showSecurityLock(QWidget& window, const std::optional<QString>& description);

}  // namespace yarnek::qtui
