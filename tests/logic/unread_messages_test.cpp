// The launcher's count: private messages and lines naming the user that
// arrive while their window is not the one the user works in; each window's
// share goes when the user comes to it or leaves it.

#include "client_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace yarnek::test {
namespace {

QString privateMessagePacket(const QString& sender, const QString& text) {
  return serverPacket({u"*\u00AE", u"832", u"91", u"81", sender, u"18", u"me", text});
}

TEST(UnreadMessages, CountsWhatArrivesUnseenAndDropsEachWindowsShareAsTheUserComesToIt) {
  LoggedInClient client;
  client.join("Lobby");
  std::vector<int>& counts = client.toolkit.unreadCounts;

  client.socket.arrive(roomMessagePacket("Ann", "me: look", "Lobby"));
  client.socket.arrive(roomMessagePacket("Ann", "nothing for you", "Lobby"));
  client.socket.arrive(roomMessagePacket("Bo", "ME too", "Lobby"));
  EXPECT_EQ(counts, (std::vector<int>{1, 2}));

  client.socket.arrive(privateMessagePacket("Bob", "psst"));
  ASSERT_EQ(client.toolkit.messageWindows().size(), 1u);
  fake::FakeMessageView& bob = *client.toolkit.messageWindows()[0];
  client.socket.arrive(privateMessagePacket("bob", "still there?"));
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4}));

  client.toolkit.userActivates(client.chat());
  EXPECT_EQ(counts.back(), 2);
  client.socket.arrive(roomMessagePacket("Ann", "me again, while you read", "Lobby"));
  EXPECT_EQ(counts.size(), 5u) << "a line in the window the user works in is not unread";

  client.toolkit.userActivates(bob);
  EXPECT_EQ(counts.back(), 0);
  client.socket.arrive(privateMessagePacket("Bob", "seen at once"));
  EXPECT_EQ(counts.size(), 6u);
}

TEST(UnreadMessages, AConversationClosedUnreadTakesItsShareWithIt) {
  LoggedInClient client;
  client.socket.arrive(privateMessagePacket("Bob", "one"));
  client.socket.arrive(privateMessagePacket("Cy", "two"));
  ASSERT_EQ(client.toolkit.messageWindows().size(), 2u);
  EXPECT_EQ(client.toolkit.unreadCounts.back(), 2);

  client.toolkit.userClosesMessageWindow(*client.toolkit.messageWindows()[0]);
  EXPECT_EQ(client.toolkit.unreadCounts.back(), 1);
  // Bob's next message opens a fresh window, counted afresh.
  client.socket.arrive(privateMessagePacket("Bob", "three"));
  EXPECT_EQ(client.toolkit.unreadCounts.back(), 2);
}

// The room window only ever hides: left unread, it would keep its share on
// the launcher with no window to come to.
TEST(UnreadMessages, LeavingTheRoomTakesTheRoomWindowsShareWithIt) {
  for (const WayOutOfTheRoom& way : kWaysOutOfTheRoom) {
    SCOPED_TRACE(way.name);
    LoggedInClient client;
    client.join("Lobby");
    client.socket.arrive(roomMessagePacket("Ann", "me: look", "Lobby"));
    client.socket.arrive(privateMessagePacket("Bob", "psst"));
    ASSERT_EQ(client.toolkit.unreadCounts.back(), 2);

    way.leave(*client.toolkit.sinks().chat);
    EXPECT_EQ(client.toolkit.unreadCounts.back(), 1) << "Bob's conversation is still open, unread";
  }
}

}  // namespace
}  // namespace yarnek::test
