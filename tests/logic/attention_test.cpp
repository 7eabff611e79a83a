// A room line that names the user asks for the user's attention, and is
// shown as a desktop notification, while the room window is not the one they
// work in; nothing else does.

#include "chat/nickname_mention.h"
#include "client_fixture.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace yarnek::test
