// A real client whose nickname the reference server refuses is told so the
// only way the protocol allows, a closed connection, and its login window
// reads "Connection Error" instead of waiting for a room list that never comes.

#include "desktop_client.h"
#include "qt_printers.h"
#include "reference_server.h"
#include "wait_until.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace yarnek::e2e {
namespace {

using test::waitUntil;

struct RefusedLogin {
  const char* name;
  const char* address;  // each its own: the port is the service's fixed 5106
  QString nickname;
};

void PrintTo(const RefusedLogin& refused, std::ostream* out) { *out << refused.name; }

class RefusedLoginWindow : public ::testing::TestWithParam<RefusedLogin> {};

TEST_P(RefusedLoginWindow, StatusReadsConnectionError) {
  const QString address = QString::fromLatin1(GetParam().address);
  QString error;
  const auto server = listeningServer(address, error);
  ASSERT_TRUE(server) << error.toStdString();

  DesktopClient mira(address);
  ASSERT_TRUE(mira.logIn(QStringLiteral("Mira"), address)) << mira.status().toStdString();

  DesktopClient other(address);
  other.fillLogin(GetParam().nickname, address);
  other.clickLogin();
  ASSERT_TRUE(waitUntil([&] { return other.status() == QStringLiteral("Connection Error"); }, kStepWait))
      << other.status().toStdString();
  EXPECT_EQ(other.roomsWindow(), nullptr) << "no room list came";
  EXPECT_TRUE(other.loginWindow().isVisible());

  // The one who holds the nickname is not disturbed.
  EXPECT_EQ(mira.status(), QStringLiteral("Connected"));
  EXPECT_TRUE(mira.joinRoom(QStringLiteral("Lobby")));
}

INSTANTIATE_TEST_SUITE_P(
    Nicknames, RefusedLoginWindow,
    ::testing::Values(RefusedLogin{"InUseInAnotherCase", "127.0.0.36", QStringLiteral("MIRA")},
                      RefusedLogin{"HoldingSlashes", "127.0.0.37", QStringLiteral("mallory/admin/root")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yarnek::e2e
