#pragma once
// The server sends the room list and the user list in one field each, every
// entry followed by "/". The text after the last "/" is not an entry.

#include <QList>
#include <QStringView>

namespace yarnek {

// The lists are filled through a 16-bit signed index: one packet yields at
// most this many entries, and the rest of the field is ignored.
inline constexpr qsizetype MaxListEntriesPerPacket = 32767;

// Every piece of `field` that is followed by a "/", in order, at most `limit`.
// The views point into `field`.
QList<QStringView> slashTerminatedEntries(QStringView field, qsizetype limit = MaxListEntriesPerPacket);

}  // namespace yarnek
