#include "login/login_file.h"
#include "login/session.h"

#include "protocol/protocol_test_support.h"
#include "fake/fake_socket.h"
#include "fake/fake_toolkit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

namespace yarnek {
namespace {

const QString kDesignNick = QStringLiteral("Yarnek");
const QString kDesignServer = QStringLiteral("Enter Server IP here");

// What stands at <folder>/Log.dat before the test.
struct Existing {
  enum Kind { None, File, Directory } kind = None;
  QByteArray bytes;
};
Existing none() { return {}; }
Existing file(const QByteArray& bytes) { return {Existing::File, bytes}; }
Existing directory() { return {Existing::Directory, {}}; }

// The program's folder and the user's data folder in a fresh temporary
// directory; the user data folder does not exist until something creates it.
class LoginFolders {
 public:
  LoginFolders() {
    toolkit.programDir = root.filePath(QStringLiteral("program"));
    toolkit.userDataDir = root.filePath(QStringLiteral("home/data/yarnek"));
    QDir().mkpath(toolkit.programDir);
  }
  ~LoginFolders() { QFile::setPermissions(toolkit.programDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }

  QString programFile() const { return toolkit.programDir + QStringLiteral("/Log.dat"); }
  QString userFile() const { return toolkit.userDataDir + QStringLiteral("/Log.dat"); }

  static void place(const QString& path, const Existing& existing) {
    if (existing.kind == Existing::None) return;
    QDir().mkpath(QFileInfo(path).path());
    if (existing.kind == Existing::Directory) {
      QDir().mkpath(path);
      return;
    }
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(existing.bytes);
  }
  // The file's bytes, or nothing when there is no regular file.
  static std::optional<QByteArray> contents(const QString& path) {
    if (!QFileInfo(path).isFile()) return std::nullopt;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
    return in.readAll();
  }

  QTemporaryDir root;
  fake::FakeToolkit toolkit;
};

struct LoadCase {
  const char* name;
  Existing program;
  Existing user;
  QString nick, server;  // the fields after LoadLogin
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LoadLoginTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadLoginTest, FillsTheFields) {
  const LoadCase& c = GetParam();
  LoginFolders folders;
  LoginFolders::place(folders.programFile(), c.program);
  LoginFolders::place(folders.userFile(), c.user);
  LoadLogin(folders.toolkit);
  EXPECT_EQ(folders.toolkit.login().nick.text(), c.nick);
  EXPECT_EQ(folders.toolkit.login().server.text(), c.server);
}

const QByteArray kBinary = QByteArray("Nick=Ann\r\n\x00\xFF\xFE\x01", 14);

INSTANTIATE_TEST_SUITE_P(
    Files, LoadLoginTest,
    ::testing::Values(
        LoadCase{"FirstStartWithoutFile", none(), none(), kDesignNick, kDesignServer},
        LoadCase{"BothLines", file("Nick=Bob\r\nServ=10.1.2.3\r\n"), none(), "Bob", "10.1.2.3"},
        LoadCase{"CommaCutsAnOldValue", file("Nick=Bob,Jr\r\nServ=h\r\n"), none(), "Bob", "h"},
        LoadCase{"TrailingBlankDropped", file("Nick=Bob \r\nServ=h\r\n"), none(), "Bob", "h"},
        LoadCase{"OnlyTheLeadingPrefixIsRemoved", file("Nick=aNick=b\r\nServ=Serv=x\r\n"), none(), "aNick=b",
                 "Serv=x"},
        LoadCase{"ServBeforeNick", file("Serv=h\r\nNick=Bob\r\n"), none(), "Bob", "h"},
        LoadCase{"LowerCaseNickIgnored", file("nick=Bob\r\nServ=h\r\n"), none(), kDesignNick, "h"},
        LoadCase{"OnlyAnEmptyNickLine", file("Nick=\r\n"), none(), "", kDesignServer},
        LoadCase{"NicknameItemWithoutEquals", file("Nickname=Ann\r\n"), none(), "Nickname=Ann", kDesignServer},
        LoadCase{"LastItemWins", file("Nick=A\r\nNick=B,Serv=x\r\nServ=y\r\n"), none(), "B", "y"},
        LoadCase{"QuotedItems", file("\"Nick=Bob,Jr\"\r\n  \"Serv= h \" ignored\r\n"), none(), "Bob,Jr", " h "},
        LoadCase{"UnixLineEnds", file("Nick=Ann\nServ=h\n"), none(), "Ann", "h"},
        LoadCase{"Windows1252Bytes", file("Nick=Jos\xE9\x80\r\n"), none(), "Jos\u00E9\u20AC", kDesignServer},
        LoadCase{"BinaryGarbage", file(kBinary), none(), kDesignNick, kDesignServer},
        LoadCase{"HugeFile", file("Nick=Ann\r\n" + QByteArray(kMaxLoginFileSize, ' ')), none(), kDesignNick,
                 kDesignServer},
        LoadCase{"DirectoryNamedLogDat", directory(), none(), kDesignNick, kDesignServer},
        LoadCase{"UserDataFileWhenTheProgramFolderHasNone", none(), file("Nick=U\r\nServ=u\r\n"), "U", "u"},
        LoadCase{"UserDataFileBehindADirectoryNamedLogDat", directory(), file("Nick=U\r\n"), "U", kDesignServer},
        LoadCase{"UserDataFileBehindABinaryFile", file(kBinary), file("Nick=U\r\n"), "U", kDesignServer}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// Both folders hold a file. The one read is where a save would go: the
// program folder while a save can replace its file, else the user data
// folder; the times of the two files play no part. So copies of the program
// in other folders, which save to their own folders, never read this one's
// user data file, and an old file left in a read-only program folder does not
// hide the save that went to the user data folder.
TEST(LoadLoginFromBothFolders, TheFileWhereASaveWouldGoWins) {
  const QDateTime earlier = QDateTime::currentDateTime().addSecs(-3600);
  const QDateTime later = earlier.addSecs(60);
  enum Blocked { Nothing, ReadOnlyFolder, ReadOnlyFile };
  const struct {
    const char* name;
    Blocked blocked;
    QDateTime programTime, userTime;
    QString nick;
  } cases[] = {
      {"writable, program folder's newer", Nothing, later, earlier, "P"},
      {"writable, user data folder's newer", Nothing, earlier, later, "P"},
      {"read-only folder, its file newer", ReadOnlyFolder, later, earlier, "U"},
      {"read-only folder, its file older", ReadOnlyFolder, earlier, later, "U"},
      {"read-only file, it is newer", ReadOnlyFile, later, earlier, "U"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Root writes through read-only modes, so for root these places stay writable.
    if (c.blocked != Nothing && ::geteuid() == 0) continue;
    LoginFolders folders;
    LoginFolders::place(folders.programFile(), file("Nick=P\r\n"));
    LoginFolders::place(folders.userFile(), file("Nick=U\r\n"));
    const std::pair<QString, QDateTime> stamps[] = {{folders.programFile(), c.programTime},
                                                    {folders.userFile(), c.userTime}};
    for (const auto& [path, time] : stamps) {
      QFile stamped(path);
      ASSERT_TRUE(stamped.open(QIODevice::ReadWrite));
      ASSERT_TRUE(stamped.setFileTime(time, QFileDevice::FileModificationTime));
    }
    if (c.blocked == ReadOnlyFile) QFile::setPermissions(folders.programFile(), QFile::ReadOwner);
    if (c.blocked == ReadOnlyFolder) QFile::setPermissions(folders.toolkit.programDir, QFile::ReadOwner | QFile::ExeOwner);
    LoadLogin(folders.toolkit);
    EXPECT_EQ(folders.toolkit.login().nick.text(), c.nick);
  }
}

// The other place is read only when the place a save would go has no file.
TEST(LoadLoginFromBothFolders, AReadOnlyProgramFolderStillGivesItsFileWhenTheUserDataFolderHasNone) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  LoginFolders folders;
  LoginFolders::place(folders.programFile(), file("Nick=P\r\n"));
  QFile::setPermissions(folders.toolkit.programDir, QFile::ReadOwner | QFile::ExeOwner);
  LoadLogin(folders.toolkit);
  EXPECT_EQ(folders.toolkit.login().nick.text(), QStringLiteral("P"));
}

// A file that cannot be used (here it holds a NUL byte, so it is no text
// file; an unreadable one behaves alike, but root reads every file).
TEST(LoadLoginFromBothFolders, AnUnusableProgramFolderFileGivesWayToTheUserDataFolders) {
  LoginFolders folders;
  LoginFolders::place(folders.programFile(), file(QByteArray("Nick=P\r\n\0", 9)));
  LoginFolders::place(folders.userFile(), file("Nick=U\r\n"));
  QFile stamped(folders.userFile());
  ASSERT_TRUE(stamped.open(QIODevice::ReadWrite));
  ASSERT_TRUE(stamped.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
  LoadLogin(folders.toolkit);
  EXPECT_EQ(folders.toolkit.login().nick.text(), QStringLiteral("U"));
}

enum class ProgramFolder { Writable, ReadOnly, NotAFolder, HoldsDirectoryNamedLogDat };

struct SaveCase {
  const char* name;
  std::optional<QString> nick, server;  // typed into the fields; none: the design text stays
  bool remember;
  Existing before;                      // in the program folder
  ProgramFolder folder;
  std::optional<QByteArray> programFile, userFile;  // after SaveLogin
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class SaveLoginTest : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveLoginTest, WritesTheFields) {
  const SaveCase& c = GetParam();
  LoginFolders folders;
  fake::FakeLoginView& login = folders.toolkit.login();
  if (c.nick) login.nick.type(*c.nick);
  if (c.server) login.server.type(*c.server);
  login.remember.setValue(c.remember ? ui::CheckBox::Checked : ui::CheckBox::Unchecked);
  LoginFolders::place(folders.programFile(), c.before);
  QString programFile = folders.programFile();
  switch (c.folder) {
    case ProgramFolder::Writable:
    case ProgramFolder::HoldsDirectoryNamedLogDat:
      break;
    case ProgramFolder::ReadOnly:
      QFile::setPermissions(folders.toolkit.programDir, QFile::ReadOwner | QFile::ExeOwner);
      ASSERT_FALSE(QFileInfo(folders.toolkit.programDir).isWritable());
      break;
    case ProgramFolder::NotAFolder:
      LoginFolders::place(folders.toolkit.programDir + QStringLiteral("/plain"), file("x"));
      folders.toolkit.programDir += QStringLiteral("/plain");
      programFile = folders.programFile();
      break;
  }

  SaveLogin(folders.toolkit);
  EXPECT_EQ(LoginFolders::contents(programFile), c.programFile);
  EXPECT_EQ(LoginFolders::contents(folders.userFile()), c.userFile);
}

const QByteArray kOld = "Nick=Old\r\nServ=old\r\n";
const QByteArray kBobSaved = "Nick=Bob\r\nServ=10.1.2.3\r\n";

// Root writes into a read-only folder all the same, so there the read-only
// case cannot happen and is left out; ProgramFolderNotAFolder covers the same
// fallback for every user.
std::vector<SaveCase> saveCases() {
  std::vector<SaveCase> cases = {
      SaveCase{"Checked", "Bob", "10.1.2.3", true, file(kOld), ProgramFolder::Writable, kBobSaved, std::nullopt},
      SaveCase{"NeverLoggedInSavesTheDesignTexts", std::nullopt, std::nullopt, true, none(), ProgramFolder::Writable,
               "Nick=Yarnek\r\nServ=Enter Server IP here\r\n", std::nullopt},
      SaveCase{"UncheckedLeavesTheFileByteForByte", "Bob", "10.1.2.3", false, file(kOld + "junk,\"x"),
               ProgramFolder::Writable, kOld + "junk,\"x", std::nullopt},
      SaveCase{"UncheckedCreatesNoFile", "Bob", "10.1.2.3", false, none(), ProgramFolder::Writable, std::nullopt,
               std::nullopt},
      SaveCase{"AwkwardValuesAreQuoted", "Bob,Jr", "h ", true, none(), ProgramFolder::Writable,
               "\"Nick=Bob,Jr\"\r\n\"Serv=h \"\r\n", std::nullopt},
      SaveCase{"ReadOnlyProgramFolderFallsBackToUserData", "Bob", "10.1.2.3", true, none(), ProgramFolder::ReadOnly,
               std::nullopt, kBobSaved},
      SaveCase{"ProgramFolderNotAFolder", "Bob", "10.1.2.3", true, none(), ProgramFolder::NotAFolder, std::nullopt,
               kBobSaved},
      SaveCase{"DirectoryNamedLogDat", "Bob", "10.1.2.3", true, directory(),
               ProgramFolder::HoldsDirectoryNamedLogDat, std::nullopt, kBobSaved}};
  if (::geteuid() == 0) {
    std::erase_if(cases, [](const SaveCase& c) { return c.folder == ProgramFolder::ReadOnly; });
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(
    Files, SaveLoginTest, ::testing::ValuesIn(saveCases()),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

// Close with awkward values, start again: the fields come back unchanged,
// also when the file had to go to the user data folder.
TEST(RememberedLoginRoundTrip, AwkwardValuesSurviveARestart) {
  const QString values[] = {"Bob,Jr", "Bob ", " Bob", "aNick=b", "Nick=", "Serv=x,y", "a\"b", "", "Jos\u00E9 \u20AC"};
  for (const bool programFolderWritable : {true, false}) {
    for (const QString& value : values) {
      SCOPED_TRACE(value.toStdString() + (programFolderWritable ? "" : " (user data folder)"));
      LoginFolders folders;
      if (!programFolderWritable) folders.toolkit.programDir += QStringLiteral("/missing");
      folders.toolkit.login().nick.type(value);
      folders.toolkit.login().server.type(value + QStringLiteral(" server"));
      SaveLogin(folders.toolkit);

      fake::FakeToolkit restarted;
      restarted.programDir = folders.toolkit.programDir;
      restarted.userDataDir = folders.toolkit.userDataDir;
      LoadLogin(restarted);
      EXPECT_EQ(restarted.login().nick.text(), value);
      EXPECT_EQ(restarted.login().server.text(), value + QStringLiteral(" server"));
    }
  }
}

// A save can fail in a program folder that takes new files (a full disk, a
// quota). Here Log.dat there is a link to a file whose name is too long for
// the save's temporary file beside it, so the save fails for every user,
// root too, while the file reads and looks writable. The save goes to the
// user data folder, and the next start reads it, not the older file.
TEST(RememberedLoginRoundTrip, ASaveThatFailsInTheProgramFolderIsReadAtTheNextStart) {
  LoginFolders folders;
  const QString longName = folders.root.filePath(QStringLiteral("elsewhere/") + QString(250, u'L'));
  LoginFolders::place(longName, file(kOld));
  ASSERT_TRUE(QFile::link(longName, folders.programFile()));
  LoadLogin(folders.toolkit);
  ASSERT_EQ(folders.toolkit.login().nick.text(), QStringLiteral("Old"));

  folders.toolkit.login().nick.type(QStringLiteral("Bob"));
  folders.toolkit.login().server.type(QStringLiteral("10.1.2.3"));
  SaveLogin(folders.toolkit);
  ASSERT_EQ(LoginFolders::contents(longName), kOld) << "the save was to fail in the program folder";
  ASSERT_EQ(LoginFolders::contents(folders.userFile()), kBobSaved);

  fake::FakeToolkit restarted;
  restarted.programDir = folders.toolkit.programDir;
  restarted.userDataDir = folders.toolkit.userDataDir;
  LoadLogin(restarted);
  EXPECT_EQ(restarted.login().nick.text(), QStringLiteral("Bob"));
  EXPECT_EQ(restarted.login().server.text(), QStringLiteral("10.1.2.3"));
}

// The session's start and end around the file.
TEST(SessionLifecycle, StartLoadsThenShowsAndUnloadSavesThenEnds) {
  LoginFolders folders;
  LoginFolders::place(folders.programFile(), file("Nick=Ann\r\nServ=h\r\n"));
  fake::FakeSocket socket{folders.toolkit.log};
  test::RecordingReceiver receiver;
  Session session(folders.toolkit, socket, QStringLiteral("10.0.0.1"), receiver);

  const qsizetype start = folders.toolkit.log.calls().size();
  session.start();
  EXPECT_EQ(folders.toolkit.log.since(start),
            QStringList({"frmClient.txtNick.Text=Ann", "frmClient.txtServer.Text=h", "frmClient.Show"}));

  session.loginWindowEvents().cykClicked();
  session.loginWindowEvents().unloadRequested();
  EXPECT_EQ(LoginFolders::contents(folders.programFile()), QByteArray("Nick=Ann\r\nServ=10.0.0.1\r\n"));
  EXPECT_EQ(folders.toolkit.log.calls().constLast(), QStringLiteral("End"));
  EXPECT_TRUE(folders.toolkit.ended());
}

}  // namespace
}  // namespace yarnek
