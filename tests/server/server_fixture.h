#pragma once
// An in-process server on its own loopback address (a free port, so these
// tests never meet another test's server), and clients to talk to it.

#include "chat_test_client.h"
#include "qt_printers.h"
#include "server/chat_server.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace yarnek::test {

class ServerTest : public ::testing::Test {
 protected:
  static server::ServerOptions defaultOptions() {
    server::ServerOptions options;
    options.address = QHostAddress(QStringLiteral("127.0.0.40"));
    options.port = 0;
    options.rooms = {QStringLiteral("Lobby"), QStringLiteral("Games")};
    options.probeInterval = std::chrono::minutes(10);  // probes only where a test wants them
    return options;
  }

  void startServer(const server::ServerOptions& options = defaultOptions()) {
    server_ = std::make_unique<server::ChatServer>(options, [this](const QString& line) { log_.append(line); });
    ASSERT_TRUE(server_->listen()) << server_->errorString().toStdString();
  }

  void SetUp() override { startServer(); }

  ChatTestClient& connectClient(bool answerProbes = true) {
    clients_.push_back(std::make_unique<ChatTestClient>(answerProbes));
    EXPECT_TRUE(clients_.back()->connectTo(server_->address(), server_->port()));
    return *clients_.back();
  }

  ChatTestClient& loggedIn(const QString& nickname) {
    ChatTestClient& client = connectClient();
    EXPECT_TRUE(client.login(nickname));
    return client;
  }

  ChatTestClient& inRoom(const QString& nickname, const QString& room) {
    ChatTestClient& client = loggedIn(nickname);
    EXPECT_TRUE(client.join(room));
    return client;
  }

  // Lets the server pass on anything still under way.
  static void settle() { pumpEvents(std::chrono::milliseconds(150)); }

  std::vector<std::unique_ptr<ChatTestClient>> clients_;  // destroyed after the server
  std::unique_ptr<server::ChatServer> server_;
  QStringList log_;
};

}  // namespace yarnek::test
