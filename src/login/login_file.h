#pragma once
// Log.dat, the remembered-login file: in the program's folder, or in the
// user's data folder when the program's folder cannot be written (installed
// system-wide). LoadLogin fills the login window's two fields from it at
// start; SaveLogin writes them back at the end when "Remember" is ticked.

#include "login/remembered_login.h"
#include "ui/toolkit.h"

#include <QString>

#include <optional>

namespace yarnek {

inline constexpr qsizetype kMaxLoginFileSize = 64 * 1024;

// Reads Log.dat from where a save would go: the program folder while a save
// can replace its file there, else the user data folder. The other place is
// read only when that one holds no usable file (missing, unreadable, not a
// text file). So only copies of the program in the same folder share the
// file, and an old file in a read-only program folder does not hide the
// user's later saves. A file counts only when it is a regular file of at most
// kMaxLoginFileSize bytes without a NUL byte (a text file). Nothing (and no
// change to any field) when neither counts.
std::optional<RememberedLogin> readLoginFile(const QString& programFolder, const QString& userDataFolder);

// Replaces Log.dat in the program folder, or if that fails in the user data
// folder (created when missing). The old file stays whole when a write
// fails; when the save went to the user data folder after the program folder
// looked as if it took saves, the program folder's older file is removed, so
// that the next start reads this save. False when neither could be written.
bool writeLoginFile(const QString& programFolder, const QString& userDataFolder, const QByteArray& bytes);

void LoadLogin(ui::Toolkit& toolkit);
// Only while chkRemember is ticked (value 1); otherwise any file is left as it is.
void SaveLogin(ui::Toolkit& toolkit);

}  // namespace yarnek
