#pragma once
// The rich-text box: transcripts that only grow at their end, and compose
// boxes the user types into. Inserted text is always plain text with the
// bold flag and colour set before it; nothing is read as markup.
//
// Appending costs the same however long the transcript is: the length is
// kept by the document, insertion goes through a cursor that stays at the
// insertion point, and only the visible lines are laid out. Insertions made
// in one go (a line's runs, or a flood of lines from one arrival) form one
// edit: the box lays out and scrolls once, when events next run.

#include "ui/qt/styled_runs.h"
#include "ui/windows.h"

#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextCursor>

#include <functional>

namespace yarnek::qtui {

class QtRichTextBox final : public QPlainTextEdit, public ui::RichTextBox, public StyledRunReader {
 public:
  enum class Role {
    Transcript,  // read-only for the user, selectable and copyable; follows new lines while at the bottom
    Compose,     // typed into; Enter goes to the key handler first
  };
  QtRichTextBox(Role role, QWidget* parent = nullptr);
  ~QtRichTextBox() override;

  QString text() const override;
  qsizetype textLength() const override;
  void setText(const QString& text) override;
  void setSelStart(qsizetype position) override;
  void setSelBold(bool bold) override;
  void setSelColor(ui::Colour colour) override;
  void setSelText(const QString& text) override;

  std::vector<StyledRun> styledRuns() const override;

  // KeyDown for Enter (key code 13, whatever modifiers are held; shift has
  // 1 for Shift, 2 for Ctrl, 4 for Alt). Setting keyCode to 0 swallows the key.
  void setKeyDownHandler(std::function<void(int& keyCode, int shift)> handler);
  // Change: after every change of the text, typed or written by code.
  void setChangeHandler(std::function<void()> handler);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool atBottom() const;
  void resetInsertion();
  void openEdit();
  void closeEdit();

  QTextCursor insertion_;
  QTextCharFormat format_;
  bool editOpen_ = false;
  bool followAfterEdit_ = false;
  std::function<void(int&, int)> keyDown_;
  std::function<void()> changed_;
};

}  // namespace yarnek::qtui
