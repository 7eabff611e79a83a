#pragma once
// The compose box the user types into (transcripts are TranscriptView).
// Text written by code is always plain text with the bold flag and colour
// set before it; nothing is read as markup. Its length is kept by the
// document, so the logic's checks of it cost the same however long the text.
// Up and Down without modifiers move the caret between the lines as in any
// text box; from the first line Up, and from the last Down, step through
// what was sent from the box instead.

#include "ui/qt/windows/input_history.h"
#include "ui/windows.h"

#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextCursor>

#include <functional>

namespace yarnek::qtui {

class QtRichTextBox final : public QPlainTextEdit, public ui::ComposeBox {
 public:
  // Enter goes to the key handler first.
  explicit QtRichTextBox(QWidget* parent = nullptr);

  QString text() const override;
  qsizetype textLength() const override;
  void setText(const QString& text) override;
  void setSelStart(qsizetype position) override;
  void setSelBold(bool bold) override;
  void setSelColor(ui::Colour colour) override;
  void setSelText(const QString& text) override;
  void rememberSent(const QString& text) override;

  // KeyDown for Enter (key code 13, whatever modifiers are held; shift has
  // 1 for Shift, 2 for Ctrl, 4 for Alt). Setting keyCode to 0 swallows the key.
  void setKeyDownHandler(std::function<void(int& keyCode, int shift)> handler);
  // Change: after every change of the text, typed or written by code.
  void setChangeHandler(std::function<void()> handler);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void resetInsertion();
  // Up or Down on the first or last line: shows the older or newer text, if
  // there is one, with the caret at its end. False leaves the key to the box.
  bool recall(const QKeyEvent& event);

  QTextCursor insertion_;
  QTextCharFormat format_;
  std::function<void(int&, int)> keyDown_;
  std::function<void()> changed_;
  InputHistory history_;
};

}  // namespace yarnek::qtui
