#include "login/known_servers.h"
#include "login/server_address.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

namespace yarnek {
namespace {

TEST(ServerAddress, OnlyTheTlsSchemeAsksForTlsAndAPlainHostIsPassedOnAsTyped) {
  const struct {
    const char* typed;
    const char* host;
    bool secure;
  } cases[] = {
      {"tls://chat.example.org", "chat.example.org", true},
      {"TLS://chat.example.org/", "chat.example.org", true},
      {"  tls:// 127.0.0.1 ", "127.0.0.1", true},
      {"tls://[::1]", "::1", true},
      {" 127.0.0.1 ", " 127.0.0.1 ", false},
      {"tls:/chat.example.org", "tls:/chat.example.org", false},
      {"Enter Server IP here", "Enter Server IP here", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const ServerAddress address = readServerAddress(QString::fromLatin1(c.typed));
    EXPECT_EQ(address.host, QString::fromLatin1(c.host));
    EXPECT_EQ(address.secure, c.secure);
  }
}

// The owner's, the group's and everybody's bits, as a mode shows them.
QFileDevice::Permissions ownerGroupAndOthers(const QString& path) {
  return QFileInfo(path).permissions() & QFileDevice::Permissions(0x7077);
}

class KnownServersTest : public ::testing::Test {
 protected:
  QString path() const { return KnownServers::filePath(folder.path() + QStringLiteral("/made")); }
  QTemporaryDir folder;
  KnownServers known{path()};
  const QByteArray keyA = QByteArray(32, 'a');
  const QByteArray keyB = QByteArray(32, 'b');
};

TEST_F(KnownServersTest, EntriesAreReplacedAndForgottenByNameAndTheFileIsTheUsersAlone) {
  ASSERT_TRUE(known.remember({QStringLiteral("chat.example.org"), keyA}));
  ASSERT_TRUE(known.remember({QStringLiteral("other host"), {}}));
  ASSERT_TRUE(known.remember({QStringLiteral("chat.example.org"), keyB}));
  EXPECT_EQ(ownerGroupAndOthers(path()), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

  const KnownServers again(path());  // read back from the file
  ASSERT_TRUE(again.find(QStringLiteral("chat.example.org")));
  EXPECT_EQ(again.find(QStringLiteral("chat.example.org"))->pinned, keyB);
  ASSERT_TRUE(again.find(QStringLiteral("other host")));
  EXPECT_TRUE(again.find(QStringLiteral("other host"))->pinned.isEmpty());

  EXPECT_TRUE(known.forget(QStringLiteral("chat.example.org")));
  EXPECT_FALSE(known.forget(QStringLiteral("chat.example.org")));
  EXPECT_FALSE(again.find(QStringLiteral("chat.example.org")));
  EXPECT_TRUE(again.find(QStringLiteral("other host")));
}

TEST_F(KnownServersTest, ALineThatHoldsNoDigestOfOursIsSkipped) {
  ASSERT_TRUE(known.remember({QStringLiteral("good"), keyA}));
  QFile file(path());
  ASSERT_TRUE(file.open(QIODevice::Append));
  file.write("short c2hvcnQ=\nthree words here\n\n");
  file.close();
  EXPECT_FALSE(known.find(QStringLiteral("short")));
  EXPECT_FALSE(known.find(QStringLiteral("three")));
  EXPECT_EQ(known.find(QStringLiteral("good"))->pinned, keyA);
}

TEST_F(KnownServersTest, AFileOthersCouldChangeIsClosedToThemAndOneOfAnotherOwnerIsNotRead) {
  ASSERT_TRUE(known.remember({QStringLiteral("chat.example.org"), keyA}));
  QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::WriteOther |
                                    QFileDevice::ReadGroup);
  EXPECT_TRUE(known.find(QStringLiteral("chat.example.org")));
  EXPECT_EQ(ownerGroupAndOthers(path()), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

  if (::getuid() != 0) GTEST_SKIP() << "giving the file away takes root";
  ASSERT_EQ(::chown(QFile::encodeName(path()).constData(), 65534, 65534), 0);
  EXPECT_FALSE(known.find(QStringLiteral("chat.example.org")));
}

}  // namespace
}  // namespace yarnek
