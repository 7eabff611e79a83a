// Who may log in under which nickname: nicknames are unique as a reader
// tells them apart (letter case, blanks) and well formed, a refused login is
// answered by a closed connection and one log line, and private traffic
// reaches one session.

#include "server_fixture.h"

#include "protocol/packets.h"

#include <algorithm>

namespace yarnek::test {
namespace {

using namespace std::chrono_literals;

// No log line may hold a character that starts a line, drives a terminal or hides.
bool logIsClean(const QStringList& log) {
  return std::all_of(log.begin(), log.end(), [](const QString& line) {
    return std::none_of(line.begin(), line.end(), [](QChar c) {
      return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F) || c.category() == QChar::Other_Format;
    });
  });
}

// The server's answer to a refused login: the connection closed, no room list.
void expectRefused(ChatTestClient& client) {
  EXPECT_TRUE(client.waitForDisconnect());
  for (const QString& event : client.events()) EXPECT_FALSE(event.startsWith(u"RoomList")) << event.toStdString();
}

// Names that read the same in a user list are one nickname: in any mix of
// capitals, with blanks of any kind and number between the words.
TEST_F(ServerTest, NicknameThatReadsAsOneInUseIsRefusedAndTheFirstKeepsIt) {
  ChatTestClient& alice = inRoom(QStringLiteral("alice"), QStringLiteral("Lobby"));
  ChatTestClient& alIce = loggedIn(QStringLiteral("al ice"));
  ChatTestClient& bob = loggedIn(QStringLiteral("bob"));
  alice.take();
  alIce.take();

  for (const QString& again : {QStringLiteral("ALICE"), QStringLiteral("alice"), QStringLiteral("Alice"),
                               QStringLiteral("al  ice"), QStringLiteral("al\u00A0ice"),
                               QStringLiteral("AL \u00A0 Ice")}) {
    ChatTestClient& second = connectClient();
    second.send(MakeLoginPacket(again));
    expectRefused(second);
    EXPECT_EQ(log_.filter(QStringLiteral("refused the nickname \"%1\": already in use").arg(again)).size(), 1)
        << log_.join(u'\n').toStdString();
  }

  // The first alice is still herself: one private message reaches her once,
  // and her room still hears her. Private messages find "al ice" as the
  // login did.
  bob.privateMessage(QStringLiteral("ALICE"), QStringLiteral("only you"));
  ASSERT_TRUE(alice.waitFor(QStringLiteral("PrivateMessage bob|only you")));
  bob.privateMessage(QStringLiteral("AL  ICE"), QStringLiteral("is that you?"));
  ASSERT_TRUE(alIce.waitFor(QStringLiteral("PrivateMessage bob|is that you?")));
  ChatTestClient& carol = inRoom(QStringLiteral("carol"), QStringLiteral("Lobby"));
  alice.say(QStringLiteral("still me"), QStringLiteral("Lobby"));
  ASSERT_TRUE(carol.waitFor(QStringLiteral("RoomMessage alice|still me|Lobby")));
  EXPECT_EQ(takeUpToMarkerFrom(bob, alice).count(QStringLiteral("PrivateMessage bob|only you")), 1);
  EXPECT_EQ(takeUpToMarkerFrom(bob, alIce), QStringList{QStringLiteral("PrivateMessage bob|is that you?")});
  EXPECT_TRUE(alice.isConnected());
  EXPECT_EQ(server_->sessionCount(), 4);
}

TEST_F(ServerTest, LoggingInAgainOnTheSameConnectionKeepsOrChangesTheNickname) {
  ChatTestClient& alice = inRoom(QStringLiteral("alice"), QStringLiteral("Lobby"));
  ChatTestClient& bob = loggedIn(QStringLiteral("bob"));

  // The client's way of changing rooms: leave, then the same Login again.
  alice.leave(QStringLiteral("Lobby"));
  ASSERT_TRUE(alice.login(QStringLiteral("alice")));
  ASSERT_TRUE(alice.login(QStringLiteral("Alice")));  // her own nickname in another case
  EXPECT_TRUE(alice.isConnected());
  bob.privateMessage(QStringLiteral("alice"), QStringLiteral("found you"));
  ASSERT_TRUE(alice.waitFor(QStringLiteral("PrivateMessage bob|found you")));

  // A new nickname frees the old one for someone else.
  ASSERT_TRUE(alice.login(QStringLiteral("alicia")));
  ChatTestClient& other = loggedIn(QStringLiteral("ALICE"));
  EXPECT_TRUE(other.isConnected());
  alice.take();
  bob.privateMessage(QStringLiteral("alice"), QStringLiteral("which one?"));
  ASSERT_TRUE(other.waitFor(QStringLiteral("PrivateMessage bob|which one?")));
  EXPECT_EQ(takeUpToMarkerFrom(bob, alice), QStringList{});

  // Nor may a logged-in client take a nickname that is in use.
  bob.take();
  bob.send(MakeLoginPacket(QStringLiteral("Alicia")));
  expectRefused(bob);
  EXPECT_TRUE(alice.isConnected());
}

TEST_F(ServerTest, NicknameOfAClosedConnectionIsFreeAgain) {
  ChatTestClient& first = loggedIn(QStringLiteral("alice"));
  first.disconnect();
  ASSERT_TRUE(waitUntil([this] { return server_->sessionCount() == 0; }));
  ChatTestClient& again = loggedIn(QStringLiteral("Alice"));
  ChatTestClient& bob = loggedIn(QStringLiteral("bob"));
  bob.privateMessage(QStringLiteral("alice"), QStringLiteral("welcome back"));
  EXPECT_TRUE(again.waitFor(QStringLiteral("PrivateMessage bob|welcome back")));
}

struct RefusedNickname {
  const char* name;
  QString nickname;
  QString logged;  // what the log line says, after the session number
};

void PrintTo(const RefusedNickname& refused, std::ostream* out) { *out << refused.name; }

class RefusedNicknames : public ServerTest, public ::testing::WithParamInterface<RefusedNickname> {};

// Each is answered by a closed connection and one log line that says why,
// with the nickname escaped; the server goes on serving everyone else.
TEST_P(RefusedNicknames, ConnectionClosedAndWhyLogged) {
  ChatTestClient& alice = inRoom(QStringLiteral("alice"), QStringLiteral("Lobby"));
  alice.take();
  ChatTestClient& mallory = connectClient();
  mallory.send(MakeLoginPacket(GetParam().nickname));
  expectRefused(mallory);
  ASSERT_TRUE(waitUntil([this] { return server_->sessionCount() == 1; }));

  EXPECT_EQ(log_.filter(QStringLiteral("#2 refused ")), QStringList{QStringLiteral("#2 refused ") + GetParam().logged})
      << log_.join(u'\n').toStdString();
  EXPECT_EQ(log_.filter(QStringLiteral("#2 closed: its nickname was refused")).size(), 1);
  EXPECT_TRUE(logIsClean(log_)) << log_.join(u'\n').toStdString();
  for (const QString& line : std::as_const(log_)) {
    EXPECT_FALSE(line.startsWith(u"#3 logged in as \"root\"")) << line.toStdString();
  }

  EXPECT_EQ(alice.take(), QStringList{});  // nobody saw the refused user
  EXPECT_EQ(loggedIn(QStringLiteral("bob")).events(), QStringList{QStringLiteral("RoomList Lobby (1)/Games (0)/")});
}

const QString kSep = FieldSeparator.toString();

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedNicknames,
    ::testing::Values(
        RefusedNickname{"Empty", QString(), QStringLiteral("the nickname \"\": empty")},
        RefusedNickname{"Blank", QStringLiteral("   "), QStringLiteral("the nickname \"   \": blank")},
        RefusedNickname{"NonBreakingBlanks", QStringLiteral("\u00A0 \u00A0"),
                        QStringLiteral("the nickname \"\u00A0 \u00A0\": blank")},
        RefusedNickname{"Slashes", QStringLiteral("mallory/admin/root"),
                        QStringLiteral("the nickname \"mallory/admin/root\": holds \"/\"")},
        RefusedNickname{"Tab", QStringLiteral("mal\tlory"),
                        QStringLiteral("the nickname \"mal\\tlory\": holds a control character")},
        RefusedNickname{"OnlyTabs", QStringLiteral("\t\t"),
                        QStringLiteral("the nickname \"\\t\\t\": holds a control character")},
        RefusedNickname{"LineFeedForgingALogLine", QStringLiteral("eve\n#3 logged in as \"root\""),
                        QStringLiteral("the nickname \"eve\\n#3 logged in as \\\"root\\\"\": holds a control character")},
        // Its quotes would end the quoted name: the rest would read as the server's words.
        RefusedNickname{"QuotesForgingAReason", QStringLiteral("eve\": already in use; \"x/"),
                        QStringLiteral("the nickname \"eve\\\": already in use; \\\"x/\": holds \"/\"")},
        // Shows as a blank name in every user list.
        RefusedNickname{"SoftHyphenAlone", QStringLiteral("\u00AD"),
                        QStringLiteral("the nickname \"\\u00ad\": holds an invisible character")},
        // Each of these would show as "alice", who is online.
        RefusedNickname{"SoftHyphenAfterAName", QStringLiteral("alice\u00AD"),
                        QStringLiteral("the nickname \"alice\\u00ad\": holds an invisible character")},
        RefusedNickname{"NoBreakSpaceAfterAName", QStringLiteral("alice\u00A0"),
                        QStringLiteral("the nickname \"alice\u00A0\": begins or ends with a blank")},
        RefusedNickname{"LeadingSpace", QStringLiteral(" alice"),
                        QStringLiteral("the nickname \" alice\": begins or ends with a blank")},
        RefusedNickname{"TrailingSpace", QStringLiteral("alice "),
                        QStringLiteral("the nickname \"alice \": begins or ends with a blank")},
        RefusedNickname{"CarriageReturn", QStringLiteral("eve\r"),
                        QStringLiteral("the nickname \"eve\\r\": holds a control character")},
        RefusedNickname{"TerminalEscape", QStringLiteral("\x1b[31mred"),
                        QStringLiteral("the nickname \"\\x1b[31mred\": holds a control character")},
        RefusedNickname{"Delete", QStringLiteral("del\x7f"),
                        QStringLiteral("the nickname \"del\\x7f\": holds a control character")},
        // One of the bytes Windows-1252 leaves undefined: it arrives as a C1 control.
        RefusedNickname{"C1Control", QStringLiteral("c\u009d1"),
                        QStringLiteral("the nickname \"c\\u009d1\": holds a control character")},
        // The Login then has more fields than its layout.
        RefusedNickname{"FieldSeparator", QStringLiteral("a") + kSep + QStringLiteral("b"),
                        QStringLiteral("the nickname \"a") + kSep + QStringLiteral("b\": holds the field separator")},
        RefusedNickname{"SeveralFieldSeparators", kSep + QStringLiteral("x") + kSep + kSep,
                        QStringLiteral("the nickname \"") + kSep + QStringLiteral("x") + kSep + kSep +
                            QStringLiteral("\": holds the field separator")},
        RefusedNickname{"OneOverTheMaximum", QString(33, u'n'),
                        QStringLiteral("a nickname of 33 characters: longer than 32 characters")},
        RefusedNickname{"FarOverTheMaximum", QString(257, u'n'),
                        QStringLiteral("a nickname of 257 characters: longer than 32 characters")}),
    [](const auto& info) { return std::string(info.param.name); });

// Nicknames at the edges of the rules are taken as typed.
TEST_F(ServerTest, NicknamesAtTheEdgesOfTheRulesAreTaken) {
  for (const QString& nickname : {QString(32, u'n'), QStringLiteral("Zo\u00EB"), QStringLiteral("two  blanks"),
                                  QStringLiteral("no\u00A0break"), QStringLiteral("back\\slash"),
                                  QStringLiteral("say \"hi\""), QStringLiteral("\u00A5 and \u20AC"),
                                  QStringLiteral("x (y)")}) {
    ChatTestClient& client = loggedIn(nickname);
    EXPECT_TRUE(client.isConnected()) << nickname.toStdString();
    ASSERT_TRUE(client.join(QStringLiteral("Games"))) << nickname.toStdString();
    EXPECT_TRUE(client.events().constLast().endsWith(nickname + u'/')) << client.events().join(u'\n').toStdString();
  }
  EXPECT_EQ(log_.filter(QStringLiteral("logged in as \"back\\\\slash\"")).size(), 1) << log_.join(u'\n').toStdString();
  EXPECT_EQ(log_.filter(QStringLiteral("logged in as \"say \\\"hi\\\"\"")).size(), 1) << log_.join(u'\n').toStdString();
}

}  // namespace
}  // namespace yarnek::test
