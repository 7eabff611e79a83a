// GoogleTest's main for the tests that play a network vanishing without a
// word: the process first moves into a network of its own (before any
// thread starts, so every thread shares it), then runs as the other
// real-window tests do. Where it may not, each test skips and says why.

#include "private_network.h"
#include "silent_outage.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  yarnek::test::privateNetworkRefusal() = yarnek::test::enterPrivateNetwork();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
