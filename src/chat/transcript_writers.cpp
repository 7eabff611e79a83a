#include "chat/transcript_writers.h"

#include <chrono>

namespace yarnek {
namespace {

const QString kLineBreak = QStringLiteral("\r\n");
// Grey sets the client's own notices apart from what people wrote.
constexpr ui::Colour kNoticeGrey = 0x808080;

// Offsets count from 0, so the text length is the position after the last character, wherever the
// user had clicked or selected.
void moveToEnd(ui::RichTextBox& transcript) { transcript.setSelStart(transcript.textLength()); }

void tell(const Transcript& transcript, history::LineKind kind, const QString& nickname, bool ownLine,
          const QString& line) {
  if (transcript.shown) transcript.shown->lineShown(kind, nickname, ownLine, line);
}

}  // namespace

void AddChatLine(Transcript transcript, const QString& nickname, const QString& message, bool ownLine) {
  ui::RichTextBox& box = transcript.box;
  moveToEnd(box);
  box.setSelBold(true);
  box.setSelColor(ownLine ? ui::Red : ui::Blue);
  const QString prefix = nickname + QStringLiteral(": ");
  box.setSelText(prefix);
  box.setSelBold(false);
  box.setSelColor(ui::Black);
  box.setSelText(message + kLineBreak);
  if (transcript.shown) tell(transcript, history::LineKind::Message, nickname, ownLine, prefix + message);
}

void AddPrivateLine(Transcript transcript, const QString& nickname, const QString& message, bool ownLine) {
  AddChatLine(transcript, nickname, message, ownLine);
}

void AddRoomBanner(Transcript transcript, const QString& room, const QString& message) {
  ui::RichTextBox& box = transcript.box;
  moveToEnd(box);
  box.setSelBold(false);
  box.setSelColor(ui::Green);
  box.setSelText(kLineBreak + kLineBreak + QStringLiteral("  You have entered "));
  box.setSelBold(true);
  box.setSelText(u'"' + room + QStringLiteral("\". "));
  box.setSelBold(false);
  box.setSelColor(ui::Black);
  box.setSelText(message + kLineBreak + kLineBreak);
}

void AddPresenceLine(Transcript transcript, const QString& nickname, bool joined) {
  ui::RichTextBox& box = transcript.box;
  moveToEnd(box);
  box.setSelBold(false);
  box.setSelColor(ui::Red);
  box.setSelText(nickname + u' ');
  box.setSelColor(ui::Black);
  const QString what = joined ? QStringLiteral("has joined the room") : QStringLiteral("has left the room");
  box.setSelText(what + kLineBreak);
  if (transcript.shown) {
    tell(transcript, joined ? history::LineKind::Join : history::LineKind::Leave, nickname, false,
         nickname + u' ' + what);
  }
}

void AddNoticeLine(Transcript transcript, const QString& notice) {
  ui::RichTextBox& box = transcript.box;
  moveToEnd(box);
  box.setSelBold(false);
  box.setSelColor(kNoticeGrey);
  box.setSelText(notice + kLineBreak);
  tell(transcript, history::LineKind::Notice, QString(), false, notice);
}

ui::EarlierLine earlierLineOf(const history::KeptLine& line) {
  ui::EarlierLine earlier;
  earlier.written = std::chrono::system_clock::time_point(std::chrono::milliseconds(line.shownAt));
  earlier.text = line.text;
  switch (line.kind) {
    case history::LineKind::Message:
      earlier.looks = {{0, true, line.own ? ui::Red : ui::Blue}, {line.nickname.size() + 2, false, ui::Black}};
      break;
    case history::LineKind::Join:
    case history::LineKind::Leave:
      earlier.looks = {{0, false, ui::Red}, {line.nickname.size() + 1, false, ui::Black}};
      break;
    case history::LineKind::Notice:
      earlier.looks = {{0, false, kNoticeGrey}};
      break;
  }
  // A nickname changed since, or text not as written: the looks stop at its end.
  std::erase_if(earlier.looks, [&](const ui::EarlierLine::Look& look) { return look.from > earlier.text.size(); });
  return earlier;
}

}  // namespace yarnek
