#include "login/login_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
  const QString programPath = loginFilePath(programFolder);
  const QString userDataPath = loginFilePath(userDataFolder);
  std::optional<QByteArray> bytes = readSmallTextFile(programPath);
  // A save goes to the user data folder only when the program folder's file
  // cannot be replaced, and that file then stays as it was: the newer of the
  // two holds the last save. One that cannot be read gives way to the other.
  if (!userDataFolder.isEmpty() && QFileInfo(userDataPath).isFile()) {
    const bool userDataNewer =
        !bytes || QFileInfo(userDataPath).lastModified() > QFileInfo(programPath).lastModified();
    if (userDataNewer) {
      if (std::optional<QByteArray> userData = readSmallTextFile(userDataPath)) bytes = std::move(userData);
    }
  }
  if (!bytes) return std::nullopt;
  return parseRememberedLogin(*bytes);
}

bool writeLoginFile(const QString& programFolder, const QString& userDataFolder, const QByteArray& bytes) {
  if (replaceFile(loginFilePath(programFolder), bytes)) return true;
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
