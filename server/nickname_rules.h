#pragma once
// Which nicknames the server lets a client log in with, and when two names
// are one. Every nickname is shown in everyone's user list (a "/"-terminated
// list) and written into the log, so one that would split a list, hide as
// blank or pass for another, forge a log line or crowd the windows is
// refused.

#include <QString>
#include <QStringView>

#include <optional>

namespace yarnek::server {

// Long enough for any name people go by, short enough that a user list of
// thousands stays small and every nickname fits the windows that show it.
inline constexpr qsizetype kMaxNicknameLength = 32;

// Why a nickname is refused in itself (whether another user holds it is the
// router's to tell), or nothing when it is fine: empty, only blanks,
// longer than kMaxNicknameLength, holding the field separator (the Login
// then had more fields than its layout), a control character (C0, DEL, C1),
// "/", an invisible format character (soft hyphen, zero-width characters,
// direction marks and the like), or a blank at either end.
std::optional<QString> nicknameRefusal(const QString& nickname);

// The name as a reader tells it from others, for nicknames and room names
// alike: lower-cased, as clients compare nicknames; every run of blanks of
// any kind as one space and none at the ends; invisible format characters
// left out. Two names with the same folded name look the same in a list.
QString foldedName(QStringView name);

}  // namespace yarnek::server
