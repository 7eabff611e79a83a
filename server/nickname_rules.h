#pragma once
// Which nicknames the server lets a client log in with. Every nickname is
// shown in everyone's user list (a "/"-terminated list), compared after
// lower-casing to route private messages, and written into the log, so one
// that would split a list, hide as blank, forge a log line or crowd the
// windows is refused.

#include <QString>

#include <optional>

namespace yarnek::server {

// Long enough for any name people go by, short enough that a user list of
// thousands stays small and every nickname fits the windows that show it.
inline constexpr qsizetype kMaxNicknameLength = 32;

// Why a nickname is refused in itself (whether another user holds it is the
// router's to tell), or nothing when it is fine: empty, only whitespace,
// longer than kMaxNicknameLength, holding the field separator (the Login
// then had more fields than its layout), a control character (C0, DEL, C1)
// or "/".
std::optional<QString> nicknameRefusal(const QString& nickname);

}  // namespace yarnek::server
