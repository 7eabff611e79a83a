// A message from the server stands as plain text in a desktop notification:
// escaped for a service that reads markup, as it is for one that does not,
// and cut to a length a notification shows whole.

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

}  // namespace
}  // namespace yarnek::qtui
