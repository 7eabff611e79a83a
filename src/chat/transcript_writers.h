#pragma once
// Every line the client shows in a transcript is written here. Each writer
// appends styled runs at the end of a rich-text box and never reads or changes
// what is already there; every run sets both its bold flag and its colour, so
// nothing carries over from the line before. Texts are inserted as plain text.

#include "history/kept_line.h"
#include "ui/controls.h"
#include "ui/earlier_transcript.h"

#include <QString>

namespace yarnek {

// Told of each line a writer shows: what kind of line, whose, and the line
// exactly as it reads (without its line break). The banner a room window
// opens with is not a line of the conversation and is not told.
class ShownLines {
 public:
  virtual ~ShownLines() = default;
  virtual void lineShown(history::LineKind kind, const QString& nickname, bool ownLine, const QString& line) = 0;
};

// A window's transcript, and who hears of the lines written into it, if anyone.
struct Transcript {
  // Not explicit: a box alone is a transcript whose lines nobody keeps.
  Transcript(ui::RichTextBox& box, ShownLines* shown = nullptr) : box(box), shown(shown) {}
  ui::RichTextBox& box;
  ShownLines* shown;
};

// "nickname: " bold, red for the user's own line, blue for another user's;
// then the message, plain black, and CR LF.
void AddChatLine(Transcript transcript, const QString& nickname, const QString& message, bool ownLine);
// The same line in a conversation window's transcript.
void AddPrivateLine(Transcript transcript, const QString& nickname, const QString& message, bool ownLine);
// Two empty lines, "  You have entered " plain green, the quoted room name and
// ". " bold green, the message plain black, then one empty line.
void AddRoomBanner(Transcript transcript, const QString& room, const QString& message);
// The nickname plain red, then "has joined the room" or "has left the room" plain black.
void AddPresenceLine(Transcript transcript, const QString& nickname, bool joined);
// A notice from the client itself (for example that a message was not sent),
// plain grey on a line of its own.
void AddNoticeLine(Transcript transcript, const QString& notice);

// A kept line as the writer that wrote it showed it, to be shown again.
ui::EarlierLine earlierLineOf(const history::KeptLine& line);

}  // namespace yarnek
