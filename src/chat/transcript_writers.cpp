/*
 * Builds each transcript line from runs: go to the end of the box, set bold and colour, then
 * insert the text they apply to. The position is set once per call, so the later runs count on the
 * insertion point standing after the text just inserted. The position and format live in the box's
 * selection, not here.
 */
#include "chat/transcript_writers.h"

namespace yarnek {
namespace {

const QString kLineBreak = QStringLiteral("\r\n");
// Grey sets the client's own notices apart from what people wrote.
constexpr ui::Colour kNoticeGrey = 0x808080;

// Offsets count from 0, so the text length is the position after the last character, wherever the
// user had clicked or selected.
void moveToEnd(ui::RichTextBox& transcript) { transcript.setSelStart(transcript.textLength()); }

}  // namespace

void AddChatLine(ui::RichTextBox& transcript, const QString& nickname, const QString& message, bool ownLine) {
  moveToEnd(transcript);
  transcript.setSelBold(true);
  transcript.setSelColor(ownLine ? ui::Red : ui::Blue);
  transcript.setSelText(nickname + QStringLiteral(": "));
  transcript.setSelBold(false);
  transcript.setSelColor(ui::Black);
  transcript.setSelText(message + kLineBreak);
}

void AddPrivateLine(ui::RichTextBox& transcript, const QString& nickname, const QString& message, bool ownLine) {
  AddChatLine(transcript, nickname, message, ownLine);
}

void AddRoomBanner(ui::RichTextBox& transcript, const QString& room, const QString& message) {
  moveToEnd(transcript);
  transcript.setSelBold(false);
  transcript.setSelColor(ui::Green);
  transcript.setSelText(kLineBreak + kLineBreak + QStringLiteral("  You have entered "));
  // Only bold changes here; the green set for the run before still applies.
  transcript.setSelBold(true);
  transcript.setSelText(u'"' + room + QStringLiteral("\". "));
  transcript.setSelBold(false);
  transcript.setSelColor(ui::Black);
  transcript.setSelText(message + kLineBreak + kLineBreak);
}

void AddPresenceLine(ui::RichTextBox& transcript, const QString& nickname, bool joined) {
  moveToEnd(transcript);
  transcript.setSelBold(false);
  transcript.setSelColor(ui::Red);
  transcript.setSelText(nickname + u' ');
  // Bold is still off from the nickname's run, so only the colour is set.
  transcript.setSelColor(ui::Black);
  transcript.setSelText((joined ? QStringLiteral("has joined the room") : QStringLiteral("has left the room")) + kLineBreak);
}

void AddNoticeLine(ui::RichTextBox& transcript, const QString& notice) {
  moveToEnd(transcript);
  transcript.setSelBold(false);
  transcript.setSelColor(kNoticeGrey);
  transcript.setSelText(notice + kLineBreak);
}

}  // namespace yarnek
