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

// Reads the program folder's Log.dat, or the user data folder's when the
// program folder holds no such file (a directory of that name included, as
// then the file could only have been saved in the user data folder). Nothing (and no change to any field) when the
// file is missing, unreadable, not a regular file, larger than
// kMaxLoginFileSize, or holds a NUL byte (not a text file).
std::optional<RememberedLogin> readLoginFile(const QString& programFolder, const QString& userDataFolder);

// Replaces Log.dat in the program folder, or if that fails in the user data
// folder (created when missing). The old file stays whole when a write
// fails. False when neither could be written.
bool writeLoginFile(const QString& programFolder, const QString& userDataFolder, const QByteArray& bytes);

void LoadLogin(ui::Toolkit& toolkit);
// Only while chkRemember is ticked (value 1); otherwise any file is left as it is.
void SaveLogin(ui::Toolkit& toolkit);

}  // namespace yarnek
