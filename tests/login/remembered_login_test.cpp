/*
 * Checks the text form that holds a nickname and a server in both directions: splitting text into
 * items, then writing the two values. The writer leans on the splitter's rules, since it quotes a
 * line when the plain one would read back changed. The last test joins both halves over pairs of
 * awkward values.
 */
#include "login/remembered_login.h"

#include "protocol/protocol_test_support.h"

#include <gtest/gtest.h>

namespace yarnek {

// Must stay outside the unnamed namespace: GoogleTest finds it through the namespace of its
// argument. An absent field prints as "none", which keeps it apart from an empty one.
void PrintTo(const RememberedLogin& login, std::ostream* os) {
  *os << "{nick ";
  if (login.nick) PrintTo(*login.nick, os); else *os << "none";
  *os << ", server ";
  if (login.server) PrintTo(*login.server, os); else *os << "none";
  *os << '}';
}

namespace {

TEST(CommaDelimitedItems, FollowTheItemRules) {
  struct Case {
    const char* text;
    QStringList items;
  };
  // A separator at the very end opens no further item, so "a," gives one item, yet blanks alone
  // give one empty item. After a closing quote the text up to the next separator is dropped, as
  // with "tail".
  const Case cases[] = {
      {"Nick=Bob\r\nServ=h\r\n", {"Nick=Bob", "Serv=h"}},
      {"a,b,,c", {"a", "b", "", "c"}},
      {"\r\n\r\nx", {"", "", "x"}},
      {"   a b  ,  c", {"a b", "c"}},
      {"\"a, b\r\nc\"tail,d", {"a, b\r\nc", "d"}},
      {"  \"q\" rest\r\nd", {"q", "d"}},
      {"\"unterminated, to the end", {"unterminated, to the end"}},
      {"a\"b\"c,d", {"a\"b\"c", "d"}},  // a quote inside a plain item is a character
      {"a\nb\rc\r\n", {"a", "b", "c"}},  // lone LF and lone CR end a line too
      {"a,", {"a"}},
      {"   ", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(readCommaDelimitedItems(QString::fromLatin1(c.text)), c.items);
  }
}

TEST(RememberedLoginFormat, WritesPlainLinesWheneverTheyReadBackAndQuotesOtherwise) {
  struct Case {
    QString nick;
    QByteArray bytes;  // of the nickname line
  };
  // Leading blanks need no quotes because "Nick=" shields them from trimming; a trailing blank
  // does. A line break does too, or "Serv=x" would read back as an item of its own.
  const Case cases[] = {
      {"Bob", "Nick=Bob\r\n"},
      {"", "Nick=\r\n"},
      {"aNick=b", "Nick=aNick=b\r\n"},
      {"  Bob", "Nick=  Bob\r\n"},
      {"a\"b", "Nick=a\"b\r\n"},
      {"Bob,Jr", "\"Nick=Bob,Jr\"\r\n"},
      {"Bob ", "\"Nick=Bob \"\r\n"},
      {"a\r\nServ=x", "\"Nick=a\r\nServ=x\"\r\n"},
      {"Jos\u00E9 \u20AC\u03A9", "Nick=Jos\xE9 \x80?\r\n"},
      // A double quote cannot stand in a quoted item: it becomes an apostrophe.
      {"say \"hi\", Bob", "\"Nick=say 'hi', Bob\"\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nick.toStdString());
    EXPECT_EQ(formatRememberedLogin(c.nick, QStringLiteral("h")), c.bytes + "Serv=h\r\n");
  }
}

TEST(RememberedLoginFormat, EveryRepresentableValueReadsBackUnchanged) {
  const QString values[] = {"Bob",       "",          "Bob,Jr",      "Bob ", " Bob ",   "aNick=b",
                            "Nick=",     "Serv=x",    "a\"b",        " , ", "x\r\ny",  "x\ny\rz",
                            "\u20AC\u00A5", "Nick=Bob\r\nServ=evil", "a,\"b"};
  for (const QString& nick : values) {
    for (const QString& server : values) {
      const QByteArray bytes = formatRememberedLogin(nick, server);
      RememberedLogin expected{nick, server};
      // Testing for a comma is enough here because no listed value joins a double quote to another
      // reason for quoting: a"b stays plain and unchanged, while a,"b comes back as a,'b.
      if (nick.contains(u'"') && nick.contains(u',')) expected.nick = QString(nick).replace(u'"', u'\'');
      if (server.contains(u'"') && server.contains(u',')) expected.server = QString(server).replace(u'"', u'\'');
      EXPECT_EQ(parseRememberedLogin(bytes), expected) << bytes.toStdString();
    }
  }
}

}  // namespace
}  // namespace yarnek
