// The remembered-login file as the program finds it at start: missing, empty,
// binary, huge, a directory, a FIFO, unreadable, or in a folder that cannot
// be written. The program starts with sensible fields (the design texts or
// the file's values), never blocks or crashes, saves the user's fields at the
// end somewhere it can, and the next start shows them.
// Addresses 127.0.0.130 to 127.0.0.140 (no connection is made).

#include "program_under_test.h"
#include "qt_printers.h"
#include "unprivileged_files.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

namespace yarnek::test {
namespace {

const QString kDesignNick = QStringLiteral("Yarnek");
const QString kDesignServer = QStringLiteral("Enter Server IP here");

struct Folders {
  QString program;
  QString userData;
  QString programFile() const { return program + QStringLiteral("/Log.dat"); }
  QString userDataFile() const { return userData + QStringLiteral("/Log.dat"); }
};

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

std::optional<QByteArray> readFile(const QString& path) {
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

QByteArray randomBytesWithNul(qsizetype count) {
  std::mt19937 random(5106);
  QByteArray bytes(count, Qt::Uninitialized);
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  bytes[count / 2] = '\0';
  return bytes;
}

QByteArray everyByteButNul() {
  QByteArray bytes;
  for (int round = 0; round < 16; ++round)
    for (int value = 1; value < 256; ++value) bytes += static_cast<char>(value);
  return bytes;
}

// Hands a folder and everything in it to the user "nobody" (run as root).
bool giveToNobody(const QString& folder) {
  bool done = ::chown(QFile::encodeName(folder).constData(), UnprivilegedFiles::kNobody, UnprivilegedFiles::kNobody) == 0;
  QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
  while (entries.hasNext())
    done = ::lchown(QFile::encodeName(entries.next()).constData(), UnprivilegedFiles::kNobody,
                    UnprivilegedFiles::kNobody) == 0 && done;
  return done;
}

// A file left from long ago: older than anything a save writes.
bool makeOld(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadWrite) &&
         file.setFileTime(QDateTime::currentDateTime().addDays(-30), QFileDevice::FileModificationTime);
}

// Where the user's fields are saved at the end.
enum class SavedTo { ProgramFolder, UserDataFolder };

struct StartFile {
  const char* name;
  const char* address;
  std::function<bool(const Folders&)> prepare;
  QString nick;
  QString server;
  SavedTo savedTo = SavedTo::ProgramFolder;
  // Needs file permissions to count (unreadable file, read-only folder).
  bool permissions = false;
};

void PrintTo(const StartFile& file, std::ostream* os) { *os << file.name; }

class LoginFileAtStart : public ::testing::TestWithParam<StartFile> {
 protected:
  void TearDown() override {
    // Open again what a case closed, so the temporary folder can be removed.
    QFile::setPermissions(folders_.program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(folders_.programFile(), QFile::ReadOwner | QFile::WriteOwner);
  }

  QTemporaryDir root_;
  Folders folders_{root_.filePath(QStringLiteral("program")), root_.filePath(QStringLiteral("user-data"))};
};

TEST_P(LoginFileAtStart, StartsWithSensibleFieldsAndTheNextStartShowsWhatWasSaved) {
  const StartFile& start = GetParam();
  const QString address = QString::fromLatin1(start.address);
  ASSERT_TRUE(QDir().mkpath(folders_.program));
  ASSERT_TRUE(start.prepare(folders_));

  std::optional<UnprivilegedFiles> unprivileged;
  if (start.permissions) {
    // As root, "nobody" stands in for the user, who owns the folders and the file.
    if (::geteuid() == 0) {
      ASSERT_TRUE(giveToNobody(root_.path()));
    }
    unprivileged.emplace();
    if (!unprivileged->effective()) GTEST_SKIP() << unprivileged->error().toStdString();
  }

  {
    ProgramUnderTest program(address, folders_.program, folders_.userData);
    program.start();
    EXPECT_TRUE(program.loginWindow()->isVisible());
    EXPECT_EQ(program.nickField(), start.nick);
    EXPECT_EQ(program.serverField(), start.server);
    EXPECT_EQ(program.loginStatus(), QStringLiteral("Offline"));

    program.retype(program.loginWindow(), QStringLiteral("txtNick"), QStringLiteral("Zed"));
    program.retype(program.loginWindow(), QStringLiteral("txtServer"), QStringLiteral("10.0.0.7"));
    program.closeLoginWindow();
    EXPECT_TRUE(program.toolkit().programEnded());
  }
  {
    ProgramUnderTest restarted(address, folders_.program, folders_.userData);
    restarted.start();
    EXPECT_EQ(restarted.nickField(), QStringLiteral("Zed"));
    EXPECT_EQ(restarted.serverField(), QStringLiteral("10.0.0.7"));
  }
  unprivileged.reset();

  const QByteArray saved("Nick=Zed\r\nServ=10.0.0.7\r\n");
  const QString savedFile =
      start.savedTo == SavedTo::ProgramFolder ? folders_.programFile() : folders_.userDataFile();
  EXPECT_EQ(readFile(savedFile), saved) << savedFile.toStdString();
}

const QByteArray kRemembered("Nick=Ann\r\nServ=chat.example\r\n");

INSTANTIATE_TEST_SUITE_P(
    LoginFile, LoginFileAtStart,
    ::testing::Values(
        StartFile{"Missing", "127.0.0.130", [](const Folders&) { return true; }, kDesignNick, kDesignServer, SavedTo::ProgramFolder, false},
        StartFile{"Empty", "127.0.0.131", [](const Folders& f) { return writeFile(f.programFile(), {}); },
                  kDesignNick, kDesignServer, SavedTo::ProgramFolder, false},
        StartFile{"BinaryWithNulBytes", "127.0.0.132",
                  [](const Folders& f) { return writeFile(f.programFile(), kRemembered + randomBytesWithNul(4096)); },
                  kDesignNick, kDesignServer, SavedTo::ProgramFolder, false},
        StartFile{"EveryByteButNul", "127.0.0.133",
                  [](const Folders& f) { return writeFile(f.programFile(), everyByteButNul()); }, kDesignNick,
                  kDesignServer, SavedTo::ProgramFolder, false},
        StartFile{"ControlCharactersInTheValues", "127.0.0.134",
                  [](const Folders& f) {
                    return writeFile(f.programFile(), "Nick=\x01\x1B[31mAnn\x07\r\nServ=\x81\xFF<b>\r\n");
                  },
                  QStringLiteral("\u0001\u001B[31mAnn\u0007"), QStringLiteral("\u0081\u00FF<b>"),
                  SavedTo::ProgramFolder, false},
        StartFile{"HugeSparseFile", "127.0.0.135",
                  [](const Folders& f) {
                    QFile file(f.programFile());
                    return file.open(QIODevice::WriteOnly) && file.write(kRemembered) == kRemembered.size() &&
                           file.resize(100LL * 1024 * 1024);
                  },
                  kDesignNick, kDesignServer, SavedTo::ProgramFolder, false},
        StartFile{"ADirectoryNamedLogDat", "127.0.0.136",
                  [](const Folders& f) { return QDir().mkpath(f.programFile()); }, kDesignNick, kDesignServer,
                  SavedTo::UserDataFolder, false},
        StartFile{"AFifoNamedLogDat", "127.0.0.137",
                  [](const Folders& f) { return ::mkfifo(QFile::encodeName(f.programFile()).constData(), 0644) == 0; },
                  kDesignNick, kDesignServer, SavedTo::ProgramFolder, false},
        // Its folder can be written, so the save replaces it.
        StartFile{"Unreadable", "127.0.0.138",
                  [](const Folders& f) {
                    return writeFile(f.programFile(), kRemembered) && makeOld(f.programFile()) &&
                           QFile::setPermissions(f.programFile(), {});
                  },
                  kDesignNick, kDesignServer, SavedTo::ProgramFolder, true},
        // The save goes to the user data folder and leaves the old file, which
        // the next start must not prefer to the newer save.
        StartFile{"ReadOnlyProgramFolderWithTheFile", "127.0.0.139",
                  [](const Folders& f) {
                    return writeFile(f.programFile(), kRemembered) && makeOld(f.programFile()) &&
                           QFile::setPermissions(f.program, QFile::ReadOwner | QFile::ExeOwner);
                  },
                  QStringLiteral("Ann"), QStringLiteral("chat.example"), SavedTo::UserDataFolder, true},
        StartFile{"ReadOnlyProgramFolderWithoutTheFile", "127.0.0.140",
                  [](const Folders& f) {
                    return QFile::setPermissions(f.program, QFile::ReadOwner | QFile::ExeOwner);
                  },
                  kDesignNick, kDesignServer, SavedTo::UserDataFolder, true}),
    [](const ::testing::TestParamInfo<StartFile>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yarnek::test
