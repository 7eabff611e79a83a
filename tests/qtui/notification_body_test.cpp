// Text from the server stands as plain text in a desktop notification: the
// message escaped for a service that reads markup, as it is for one that does
// not, and cut to a length a notification shows whole; the summary in one
// form that reads the same whether the service reads markup in it or not.

#include "ui/qt/desktop/notification_body.h"

#include <gtest/gtest.h>

namespace yarnek::qtui {
namespace {

TEST(NotificationBody, AMessageStandsAsPlainTextWhetherOrNotTheServiceReadsMarkup) {
  const struct {
    const char16_t* message;
    const char16_t* forMarkup;
    const char16_t* forPlainText;
  } cases[] = {
      {u"hello", u"hello", u"hello"},
      {u"<b>bold</b>", u"&lt;b&gt;bold&lt;/b&gt;", u"<b>bold</b>"},
      {u"<a href=\"http://x\">click</a>", u"&lt;a href=\"http://x\"&gt;click&lt;/a&gt;",
       u"<a href=\"http://x\">click</a>"},
      {u"<img src=\"file:///etc/passwd\"/>", u"&lt;img src=\"file:///etc/passwd\"/&gt;",
       u"<img src=\"file:///etc/passwd\"/>"},
      {u"fish & chips", u"fish &amp; chips", u"fish & chips"},
      {u"&amp; &lt;", u"&amp;amp; &amp;lt;", u"&amp; &lt;"},  // entities stay as written
      {u"caf\u00e9 \u20ac5 \u2019", u"caf\u00e9 \u20ac5 \u2019", u"caf\u00e9 \u20ac5 \u2019"},
      {u"bell\u0007 nul\u0001", u"bell\ufffd nul\ufffd", u"bell\u0007 nul\u0001"},
      {u"tab\tline\r\nend", u"tab\tline\r\nend", u"tab\tline\r\nend"},
      {u"", u"", u""},
  };
  for (const auto& c : cases) {
    const QString message = QString::fromUtf16(c.message);
    SCOPED_TRACE(message.toStdString());
    EXPECT_EQ(notificationBody(message, true), QString::fromUtf16(c.forMarkup));
    EXPECT_EQ(notificationBody(message, false), QString::fromUtf16(c.forPlainText));
  }
}

TEST(NotificationBody, ALongMessageIsCutWithAnEllipsisNeverInsideACharacterOrAnEscape) {
  const QString fits(kNotificationBodyMaxLength, u'a');
  EXPECT_EQ(notificationBody(fits, true), fits);

  const QString longer = fits + QStringLiteral("<b>");
  EXPECT_EQ(notificationBody(longer, true), fits + QChar(0x2026));

  // A character outside the Basic Multilingual Plane is two 16-bit units: it is kept whole or left out.
  const QString astral = QString(kNotificationBodyMaxLength - 1, u'a') + QStringLiteral("\U0001F600tail");
  EXPECT_EQ(notificationBody(astral, false), QString(kNotificationBodyMaxLength - 1, u'a') + QChar(0x2026));

  const QString ampersands(kNotificationBodyMaxLength + 5, u'&');
  QString escaped;
  for (int i = 0; i < kNotificationBodyMaxLength; ++i) escaped += QStringLiteral("&amp;");
  EXPECT_EQ(notificationBody(ampersands, true), escaped + QChar(0x2026));
}

// What a markup parser would read, or a one-line summary would break on, is
// left out of the summary; nothing in it is ever an escape a plain-text
// service would show as written.
TEST(NotificationSummary, ReadsTheSameOnAServiceThatTakesItAsPlainTextAndOnOneThatReadsMarkupInIt) {
  const struct {
    const char16_t* text;
    const char16_t* summary;
  } cases[] = {
      {u"Ann in Lobby", u"Ann in Lobby"},
      {u"<b>x</b> in <i>", u"\uff1cb\uff1ex\uff1c/b\uff1e in \uff1ci\uff1e"},
      {u"Fish & Chips", u"Fish \uff06 Chips"},
      {u"&amp; &lt;", u"\uff06amp; \uff06lt;"},  // entities stay as written, on both kinds
      {u"\"Bo\" 'x' caf\u00e9 \u20ac \uff1c", u"\"Bo\" 'x' caf\u00e9 \u20ac \uff1c"},
      {u"tab\tline\r\nnext\u2028end", u"tab line  next end"},
      {u"bell\u0007 del\u007f c1\u0090 \ufffe", u"bell\ufffd del\ufffd c1\ufffd \ufffd"},
      {u"\U0001F600 ok", u"\U0001F600 ok"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(notificationSummary(text), QString::fromUtf16(c.summary));
  }
}

}  // namespace
}  // namespace yarnek::qtui
