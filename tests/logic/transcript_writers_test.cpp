// Each writer's exact calls on a transcript that already holds a line: the
// insertion point goes to the end, and every run sets its own bold and colour.

#include "chat/transcript_writers.h"
#include "fake/fake_controls.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <functional>

namespace yarnek {
namespace {

// One writer call and the calls it must leave in the log, in order; the text box is named "t",
// which prefixes each of them.
struct WriterCase {
  const char* name;
  std::function<void(ui::RichTextBox&)> write;
  QStringList calls;
};

// SelStart is 5 because "old\r\n", already in the box, is five characters long. Bold and colour
// are set where they change: the room name in the banner turns bold without a new colour call, and
// the presence lines set bold a single time for both their runs.
const WriterCase kWriterCases[] = {
    {"own chat line", [](ui::RichTextBox& t) { AddChatLine(t, "Me", "hi", true); },
     {"t.SelStart=5", "t.SelBold=true", "t.SelColor=red", "t.SelText=Me: ", "t.SelBold=false", "t.SelColor=black",
      "t.SelText=hi\r\n"}},
    {"another user's chat line", [](ui::RichTextBox& t) { AddChatLine(t, "Ann", "a\r\nb", false); },
     {"t.SelStart=5", "t.SelBold=true", "t.SelColor=blue", "t.SelText=Ann: ", "t.SelBold=false",
      "t.SelColor=black", "t.SelText=a\r\nb\r\n"}},
    {"private line", [](ui::RichTextBox& t) { AddPrivateLine(t, "Bob", "", false); },
     {"t.SelStart=5", "t.SelBold=true", "t.SelColor=blue", "t.SelText=Bob: ", "t.SelBold=false",
      "t.SelColor=black", "t.SelText=\r\n"}},
    {"room banner", [](ui::RichTextBox& t) { AddRoomBanner(t, "Lobby", "Chat with new people, Enjoy!"); },
     {"t.SelStart=5", "t.SelBold=false", "t.SelColor=green", "t.SelText=\r\n\r\n  You have entered ",
      "t.SelBold=true", "t.SelText=\"Lobby\". ", "t.SelBold=false", "t.SelColor=black",
      "t.SelText=Chat with new people, Enjoy!\r\n\r\n"}},
    {"joined line", [](ui::RichTextBox& t) { AddPresenceLine(t, "Ann", true); },
     {"t.SelStart=5", "t.SelBold=false", "t.SelColor=red", "t.SelText=Ann ", "t.SelColor=black",
      "t.SelText=has joined the room\r\n"}},
    {"left line", [](ui::RichTextBox& t) { AddPresenceLine(t, "Ann", false); },
     {"t.SelStart=5", "t.SelBold=false", "t.SelColor=red", "t.SelText=Ann ", "t.SelColor=black",
      "t.SelText=has left the room\r\n"}},
    {"notice line", [](ui::RichTextBox& t) { AddNoticeLine(t, "<b>not sent</b>"); },
     {"t.SelStart=5", "t.SelBold=false", "t.SelColor=8421504", "t.SelText=<b>not sent</b>\r\n"}},
};

TEST(TranscriptWriters, EachWriterAppendsItsRunsInOrder) {
  for (const WriterCase& c : kWriterCases) {
    SCOPED_TRACE(c.name);
    fake::CallLog log;
    fake::FakeRichTextBox transcript(log, "t");
    // type() leaves nothing in the log, as the expected calls begin with SelStart. The box is
    // filled before the writer runs, so that moving to the end differs from staying at 0.
    transcript.type("old\r\n");  // a line from before, whatever its look
    c.write(transcript);
    EXPECT_EQ(log.calls(), c.calls);
    // Shows that the writer added its runs after the earlier line instead of replacing it.
    EXPECT_TRUE(transcript.text().startsWith(u"old\r\n"));
  }
}

}  // namespace
}  // namespace yarnek
