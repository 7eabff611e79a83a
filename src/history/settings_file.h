#pragma once
// The small files in the user's data folder that hold what the user chose
// (what history keeps, whom they ignore): the user's alone, since they tell
// whom the user talks to, and replaced whole, so a failed write leaves the
// last good one.

#include <QByteArray>
#include <QString>

namespace yarnek::history {

// The file's bytes; empty when it is missing or cannot be read.
QByteArray readSettingsFile(const QString& path);
// Writes `text` as the file's whole content, making its folder if needed;
// false when it could not be written.
bool writeSettingsFile(const QString& path, const QByteArray& text);

}  // namespace yarnek::history
