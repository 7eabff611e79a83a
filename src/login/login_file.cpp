#include "login/login_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <utility>

namespace yarnek {
namespace {

QString loginFilePath(const QString& folder) { return folder + QStringLiteral("/Log.dat"); }

std::optional<QByteArray> readSmallTextFile(const QString& path) {
  // Only a regular file: a FIFO or device would block or never end.
  if (!QFileInfo(path).isFile()) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.read(kMaxLoginFileSize + 1);
  if (file.error() != QFileDevice::NoError || bytes.size() > kMaxLoginFileSize) return std::nullopt;
  if (bytes.contains('\0')) return std::nullopt;
  return bytes;
}

// Whether a file can be made in the folder now, as the save's temporary file
// must be. The folder is asked by making one (removed at once): its mode
// bits do not tell for every user (a read-only mount, access lists, a
// process whose file-system user differs from its real one).
bool canCreateFileIn(const QString& folder) {
  QTemporaryFile probe(folder + QStringLiteral("/Log.dat.XXXXXX"));
  return probe.open();
}

// Whether a save can replace the program folder's file: what stands at
// Log.dat is nothing or a file the user may write (QSaveFile's own checks),
// and the folder takes new files.
bool programFolderTakesSaves(const QString& programFolder) {
  const QFileInfo file(loginFilePath(programFolder));
  if (file.exists() && (file.isDir() || !file.isWritable())) return false;
  return QFileInfo(programFolder).isDir() && canCreateFileIn(programFolder);
}

bool replaceFile(const QString& path, const QByteArray& bytes) {
  // Written beside the old file and renamed over it, so a failed write
  // leaves the old file whole.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace

std::optional<RememberedLogin> readLoginFile(const QString& programFolder, const QString& userDataFolder) {
  QString first = loginFilePath(programFolder);
  QString second;
  // Read where the last save went. Copies of the program in other folders
  // save beside themselves, so they never read this copy's user data file;
  // and when the program folder cannot take a save, an old file left there
  // does not hide the saves that went to the user data folder.
  if (!userDataFolder.isEmpty()) {
    second = loginFilePath(userDataFolder);
    if (!programFolderTakesSaves(programFolder)) std::swap(first, second);
  }
  std::optional<QByteArray> bytes = readSmallTextFile(first);
  if (!bytes && !second.isEmpty()) bytes = readSmallTextFile(second);
  if (!bytes) return std::nullopt;
  return parseRememberedLogin(*bytes);
}

bool writeLoginFile(const QString& programFolder, const QString& userDataFolder, const QByteArray& bytes) {
  const bool programFolderTried = programFolderTakesSaves(programFolder);
  if (programFolderTried && replaceFile(loginFilePath(programFolder), bytes)) return true;
  if (userDataFolder.isEmpty() || !QDir().mkpath(userDataFolder)) return false;
  if (!replaceFile(loginFilePath(userDataFolder), bytes)) return false;
  // The program folder looked as if it took saves, yet this one failed there
  // (a full disk, a quota). The next start reads that folder first, so the
  // older file left there would hide this save: it goes, once this save is
  // safe in the user data folder. Removing it, rather than reading the newer
  // of the two files at start, leaves the reading of every existing pair of
  // files as it was: by modification time, another copy's later save in the
  // user data folder would hide this copy's own file, and a clock set back
  // would pick the older save. Should the removal fail too, the folder still
  // holds the older file, as it did before.
  if (programFolderTried) QFile::remove(loginFilePath(programFolder));
  return true;
}

void LoadLogin(ui::Toolkit& toolkit) {
  const std::optional<RememberedLogin> remembered = readLoginFile(toolkit.programFolder(), toolkit.userDataFolder());
  if (!remembered) return;
  ui::LoginView& login = toolkit.loginWindow();
  if (remembered->nick) login.txtNick().setText(*remembered->nick);
  if (remembered->server) login.txtServer().setText(*remembered->server);
}

void SaveLogin(ui::Toolkit& toolkit) {
  ui::LoginView& login = toolkit.loginWindow();
  if (login.chkRemember().value() != ui::CheckBox::Checked) return;
  writeLoginFile(toolkit.programFolder(), toolkit.userDataFolder(),
                 formatRememberedLogin(login.txtNick().text(), login.txtServer().text()));
}

}  // namespace yarnek
