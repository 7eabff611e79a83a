#pragma once
// Whether a room line is addressed to the user: it names the user's nickname
// as a word of its own, in any letter case ("Bob:", "hi BOB!", "@bob"), and
// not inside a longer word ("bobby", "kabob").

#include <QStringView>

namespace yarnek {

bool mentionsNickname(QStringView text, QStringView nickname);

}  // namespace yarnek
