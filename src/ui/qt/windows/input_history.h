#pragma once
// What was sent from one compose box, for the user to step through with Up
// and Down: newest first, the last kMaxEntries of them. Stepping away from
// the text being typed keeps it as the draft, which Down past the newest
// gives back. A recalled entry the user edits keeps the edit while the user
// steps on, as a shell does, so no typing is lost; the next send drops the
// edits, and the entries stay as they were sent.

#include <QString>
#include <QStringList>

#include <optional>

namespace yarnek::qtui {

class InputHistory {
 public:
  static constexpr qsizetype kMaxEntries = 100;

  // A text left the box. Two identical sends in a row are kept once. Ends
  // any stepping: the next Up starts again from the newest.
  void remember(const QString& sent);

  // Up and Down, given what the box shows now: the text it is to show
  // instead, or nothing when there is no older (newer) one and it stays as it is.
  std::optional<QString> older(const QString& shown);
  std::optional<QString> newer(const QString& shown);

 private:
  static constexpr qsizetype kAtDraft = -1;
  // Keeps what the box shows at the current position before stepping away.
  void keep(const QString& shown);

  QStringList entries_;   // newest first
  QStringList recalled_;  // entries_ as the user left them since the last send
  QString draft_;
  qsizetype position_ = kAtDraft;  // into recalled_
};

}  // namespace yarnek::qtui
