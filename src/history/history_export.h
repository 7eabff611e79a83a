#pragma once
// A conversation's history as plain text, for the user to keep or pass on:
// one line a line, each with the day and time it was shown.

#include "history/history_store.h"
#include "history/kept_line.h"

#include <QString>
#include <QTimeZone>

#include <functional>

namespace yarnek::history {

// "2027-01-02 10:01:05  Ann: hello": the moment in `zone`, then the text as shown.
QString exportedLine(const KeptLine& line, const QTimeZone& zone);

// Writes every line of `conversation`, oldest first, to the file at `path`
// (made the user's alone), reading it from the store page by page so that a
// long history never sits in memory whole. `done` says whether the file was
// written; a file that could not be is left as it was.
void exportConversation(HistoryStore& store, const Conversation& conversation, const QString& path,
                        const QTimeZone& zone, std::function<void(bool)> done);

}  // namespace yarnek::history
