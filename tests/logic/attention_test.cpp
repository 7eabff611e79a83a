// A room line that names the user asks for the user's attention, and is
// shown as a desktop notification, while the room window is not the one they
// work in; nothing else does. A click on a notification brings its window
// forward only while the user holds it open, and a window the user leaves
// takes its notification with it.

#include "chat/nickname_mention.h"
#include "client_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace yarnek::test {
namespace {

TEST(NicknameMention, NamesTheUserOnlyAsAWordOfItsOwnInAnyCase) {
  const struct {
    const char* text;
    const char16_t* nickname;
    bool mentioned;
  } cases[] = {
      {"bob", u"bob", true},
      {"hi Bob!", u"bob", true},
      {"BOB: look at this", u"bob", true},
      {"@bob", u"bob", true},
      {"see you, bob.", u"bob", true},
      {"bobby bob", u"bob", true},  // the second one counts
      {"bobby", u"bob", false},
      {"kabob", u"bob", false},
      {"bob_x", u"bob", false},
      {"x2bob", u"bob", false},
      {"b o b", u"bob", false},
      {"", u"bob", false},
      {"ZO\u00cb was here", u"zo\u00eb", true},
      {"\u00e9bob", u"bob", false},      // a letter of another script is part of the word
      {"hi [m]!", u"[m]", true},         // punctuation in the nickname bounds it itself
      {"anything at all", u"", false},  // no nickname yet
      {"a   b", u"  ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 / %2").arg(QString::fromUtf8(c.text), QString::fromUtf16(c.nickname)).toStdString());
    EXPECT_EQ(mentionsNickname(QString::fromUtf8(c.text), QString::fromUtf16(c.nickname)), c.mentioned);
  }
}

TEST(RoomAttention, OnlyALineNamingTheUserWhileTheRoomWindowIsNotActiveAsksForItAndIsNotified) {
  const struct {
    const char* name;
    QString packet;
    bool windowActive;
    bool asks;
  } cases[] = {
      {"names the user, window inactive", roomMessagePacket("Ann", "ping ME please", "Lobby"), false, true},
      {"names the user, window active", roomMessagePacket("Ann", "ping me please", "Lobby"), true, false},
      {"names someone else", roomMessagePacket("Ann", "ping meg", "Lobby"), false, false},
      {"another room", roomMessagePacket("Ann", "ping me", "Other"), false, false},
      {"the user's own line echoed", roomMessagePacket("Me", "talking about me", "Lobby"), false, false},
      {"a join by a namesake word", userJoinedPacket("me2", "Lobby"), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoggedInClient client;
    client.join("Lobby");
    client.chat().window.active = c.windowActive;
    const qsizetype calls = client.mark();
    client.socket.arrive(c.packet);
    EXPECT_EQ(client.chat().window.attentionRequests, c.asks ? 1 : 0);
    EXPECT_TRUE(client.toolkit.notifications.empty());  // those are for conversations
    const auto& shown = client.toolkit.mentionNotifications;
    ASSERT_EQ(shown.size(), c.asks ? 1u : 0u);
    if (c.asks) {
      EXPECT_EQ(shown[0].roomWindow, client.toolkit.chat());
      EXPECT_EQ(shown[0].room, QStringLiteral("Lobby"));
      EXPECT_EQ(shown[0].sender, QStringLiteral("Ann"));
      EXPECT_EQ(shown[0].message, QStringLiteral("ping ME please"));
    }
    // The window is neither shown nor raised for it.
    EXPECT_TRUE(client.callsSince(calls).filter(QStringLiteral("frmChat.Show")).isEmpty());
  }
}

// The server may still pass on a line for the room just left (the hidden
// window keeps its title): nobody can read it, so nothing asks for the user.
TEST(RoomAttention, ALineNamingTheUserInARoomTheyLeftAsksForNothing) {
  for (const WayOutOfTheRoom& way : kWaysOutOfTheRoom) {
    SCOPED_TRACE(way.name);
    LoggedInClient client;
    client.join("Lobby");
    way.leave(*client.toolkit.sinks().chat);
    client.socket.arrive(roomMessagePacket("Ann", "ping me please", "Lobby"));
    EXPECT_EQ(client.chat().window.attentionRequests, 0);
    EXPECT_TRUE(client.toolkit.mentionNotifications.empty());
    EXPECT_TRUE(client.toolkit.unreadCounts.empty());
  }
}

// A notification outlives what it told of: after Logout, the room window
// brought back would send what is typed into it to a room the user left.
TEST(NotificationClicks, BringForwardOnlyAWindowTheUserHoldsOpenAndLeavingOneWithdrawsItsNotification) {
  struct Case {
    std::string name;
    bool conversation;                           // else the room
    std::function<void(LoggedInClient&)> leave;  // empty: the user stays
  };
  std::vector<Case> cases = {
      {"the room, the user in it", false, {}},
      {"an open conversation", true, {}},
      {"a closed conversation", true,
       [](LoggedInClient& client) { client.toolkit.userClosesMessageWindow(*client.toolkit.messageWindows()[0]); }},
  };
  for (const WayOutOfTheRoom& way : kWaysOutOfTheRoom) {
    cases.push_back({std::string("the room, left by ") + way.name, false,
                     [&way](LoggedInClient& client) { way.leave(*client.toolkit.sinks().chat); }});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoggedInClient client;
    client.join("Lobby");
    const ui::Window* notified = nullptr;
    if (c.conversation) {
      client.socket.arrive(privateMessagePacket("Bob", "me", "psst"));
      ASSERT_EQ(client.toolkit.notifications.size(), 1u);
      notified = client.toolkit.notifications[0].conversation;
    } else {
      client.socket.arrive(roomMessagePacket("Ann", "me: look", "Lobby"));
      ASSERT_EQ(client.toolkit.mentionNotifications.size(), 1u);
      notified = client.toolkit.mentionNotifications[0].roomWindow;
    }

    if (c.leave) c.leave(client);
    const std::vector<const ui::Window*> withdrawn = c.leave ? std::vector{notified} : std::vector<const ui::Window*>{};
    EXPECT_EQ(client.toolkit.withdrawnNotifications, withdrawn);

    const qsizetype calls = client.mark();
    client.toolkit.userClicksNotification(*notified);
    const QString broughtForward = c.conversation ? "frmMessage#1.BringForward" : "frmChat.BringForward";
    EXPECT_EQ(client.callsSince(calls), c.leave ? QStringList{} : QStringList{broughtForward});
    if (!c.conversation) {
      EXPECT_EQ(client.chat().isVisible(), !c.leave);
    }
  }
}

}  // namespace
}  // namespace yarnek::test
