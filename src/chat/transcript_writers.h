#pragma once
// Every line the client shows in a transcript is written here. Each writer
// appends styled runs at the end of a rich-text box and never reads or changes
// what is already there; every run sets both its bold flag and its colour, so
// nothing carries over from the line before. Texts are inserted as plain text.

#include "ui/controls.h"

#include <QString>

namespace yarnek {

// "nickname: " bold, red for the user's own line, blue for another user's;
// then the message, plain black, and CR LF.
void AddChatLine(ui::RichTextBox& transcript, const QString& nickname, const QString& message, bool ownLine);
// The same line in a conversation window's transcript.
void AddPrivateLine(ui::RichTextBox& transcript, const QString& nickname, const QString& message, bool ownLine);
// Two empty lines, "  You have entered " plain green, the quoted room name and
// ". " bold green, the message plain black, then one empty line.
void AddRoomBanner(ui::RichTextBox& transcript, const QString& room, const QString& message);
// The nickname plain red, then "has joined the room" or "has left the room" plain black.
void AddPresenceLine(ui::RichTextBox& transcript, const QString& nickname, bool joined);
// A notice from the client itself (for example that a message was not sent),
// plain grey on a line of its own.
void AddNoticeLine(ui::RichTextBox& transcript, const QString& notice);

}  // namespace yarnek
