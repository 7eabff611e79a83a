// GoogleTest's main for the desktop notifications: the real windows on the
// offscreen platform, and a session bus of the tests' own, which the client
// finds as a desktop session's bus through DBUS_SESSION_BUS_ADDRESS.

#include "private_session_bus.h"

#include <QApplication>

#include <gtest/gtest.h>


namespace yarnek::test {

namespace {
PrivateSessionBus* theBus = nullptr;
}

PrivateSessionBus& testSessionBus() { return *theBus; }

}  // namespace yarnek::test

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();  // listing starts no bus
  yarnek::test::PrivateSessionBus bus;
  yarnek::test::theBus = &bus;
  if (!bus.address().isEmpty()) qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
  return RUN_ALL_TESTS();
}
