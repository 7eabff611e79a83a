#pragma once
// The find bar laid over the bottom of a transcript (fraFind): the text to
// find (txtFind, labelled "Find:"), where the current match stands among all ("3 of 41",
// lblFindCount) and a button that closes the bar (cmdFindClose). Enter and
// F3 go to the next match, Shift with either to the previous one, Esc
// closes. Only the text box takes the focus, and only while the bar is shown.
// A screen reader hears the box as "Find:" and, as its description, the count.

#include <QFrame>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;

namespace yarnek::qtui {

// What lblFindCount says: nothing while there is no text to find; "3 of 41"
// once the count is complete, "3 of 41+" while lines are still being read,
// "…" for a place not known yet, and "No matches".
QString findCountText(bool finding, qsizetype ordinal, qsizetype counted, bool complete);

class TranscriptFindBar final : public QFrame {
 public:
  explicit TranscriptFindBar(QWidget* parent);

  void setTextHandler(std::function<void(const QString&)> handler) { textChanged_ = std::move(handler); }
  // Next (true) or previous (false) match.
  void setStepHandler(std::function<void(bool forward)> handler) { step_ = std::move(handler); }
  void setCloseHandler(std::function<void()> handler) { close_ = std::move(handler); }

  QString text() const;
  // The text box gets the focus, its text selected to be typed over.
  void focusText();
  void setCount(const QString& count);

 private:
  QLineEdit* txtFind_;
  QLabel* lblFindCount_;
  std::function<void(const QString&)> textChanged_;
  std::function<void(bool)> step_;
  std::function<void()> close_;
};

}  // namespace yarnek::qtui
