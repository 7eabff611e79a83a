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
  if (programFolderTakesSaves(programFolder) && replaceFile(loginFilePath(programFolder), bytes)) return true;
  if (userDataFolder.isEmpty() || !QDir().mkpath(userDataFolder)) return false;
  return replaceFile(loginFilePath(userDataFolder), bytes);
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
