#pragma once
// An in-process server on its own loopback address (a free port, so these
// tests never meet another test's server), and clients to talk to it.

#include "chat_test_client.h"
#include "qt_printers.h"
#include "server/chat_server.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>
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

  // Markers for "exactly once" and "nothing": the server handles each
  // client's packets in order and sends each client its packets in order, so
  // once a marker sent after the packets under test arrives, nothing they
  // bring is still on its way. Each returns all that `to` (or `client`)
  // received before the marker, taken, the marker left out.

  // A private message from `from` to `to`, both logged in: for what `from`
  // sent. `toNickname` for a client that sent its Login itself.
  QStringList takeUpToMarkerFrom(ChatTestClient& from, ChatTestClient& to, const QString& toNickname = {}) {
    const QString text = QStringLiteral("marker %1").arg(++markers_);
    from.privateMessage(toNickname.isEmpty() ? to.nickname() : toNickname, text);
    const auto isMarker = [&](const QString& event) {
      return event.startsWith(u"PrivateMessage ") && event.endsWith(u'|' + text);
    };
    EXPECT_TRUE(waitUntil([&] { return std::ranges::any_of(to.events(), isMarker); })) << "no " << text.toStdString();
    QStringList received = to.take();
    received.removeIf(isMarker);
    return received;
  }

  // For what `client` itself sent (logged in): a private message to a helper
  // client that answers with one. The helper logs in when first needed.
  QStringList takeUpToOwnMarker(ChatTestClient& client, const QString& nickname = {}) {
    if (markerHelper_ == nullptr) markerHelper_ = &loggedIn(QStringLiteral("marker"));
    takeUpToMarkerFrom(client, *markerHelper_);
    return takeUpToMarkerFrom(*markerHelper_, client, nickname);
  }

  std::vector<std::unique_ptr<ChatTestClient>> clients_;  // destroyed after the server
  std::unique_ptr<server::ChatServer> server_;
  QStringList log_;

 private:
  int markers_ = 0;
  ChatTestClient* markerHelper_ = nullptr;
};

}  // namespace yarnek::test
