#include "ui/qt/windows/rich_text_box.h"

#include "ui/qt/transcript/transcript_colours.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>

namespace yarnek::qtui {
namespace {

const QString kLineBreak = QStringLiteral("\r\n");

int shiftState(Qt::KeyboardModifiers modifiers) {
  int shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= 1;
  if (modifiers & Qt::ControlModifier) shift |= 2;
  if (modifiers & Qt::AltModifier) shift |= 4;
  return shift;
}

}  // namespace

QtRichTextBox::QtRichTextBox(QWidget* parent) : QPlainTextEdit(parent) {
  setTabChangesFocus(true);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (changed_) changed_();
  });
  resetInsertion();
}

QString QtRichTextBox::text() const {
  QString plain;
  plain.reserve(textLength());
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    if (block != document()->begin()) plain += kLineBreak;
    plain += block.text();
  }
  return plain;
}

qsizetype QtRichTextBox::textLength() const {
  // Every block but the last ends in one separator that reads as CR LF; the
  // document counts one character for each separator plus one at its very end.
  const QTextDocument* doc = document();
  return qsizetype(doc->characterCount()) - 1 + qsizetype(doc->blockCount()) - 1;
}

void QtRichTextBox::setText(const QString& text) {
  setPlainText(text);
  format_ = QTextCharFormat();
  resetInsertion();
}

void QtRichTextBox::setSelStart(qsizetype position) {
  const int end = document()->characterCount() - 1;
  if (position >= textLength()) {
    if (insertion_.position() != end) insertion_.setPosition(end);
    return;
  }
  // A position inside the text: walk the lines, each line break counting two.
  qsizetype remaining = qMax<qsizetype>(position, 0);
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    const qsizetype lineLength = block.length() - 1;
    if (remaining <= lineLength) {
      insertion_.setPosition(block.position() + int(remaining));
      return;
    }
    remaining -= lineLength + kLineBreak.size();
    if (remaining < 0) {  // between CR and LF: the end of that line
      insertion_.setPosition(block.position() + int(lineLength));
      return;
    }
  }
  insertion_.setPosition(end);
}

void QtRichTextBox::setSelBold(bool bold) { format_.setFontWeight(bold ? QFont::Bold : QFont::Normal); }

void QtRichTextBox::setSelColor(ui::Colour colour) { format_.setForeground(storedColour(colour)); }

void QtRichTextBox::setSelText(const QString& text) {
  // insertText takes the text as plain characters; CR LF, CR and LF each start a new line.
  insertion_.insertText(text, format_);
}

void QtRichTextBox::rememberSent(const QString& text) { history_.remember(text); }

void QtRichTextBox::setKeyDownHandler(std::function<void(int&, int)> handler) { keyDown_ = std::move(handler); }

void QtRichTextBox::setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

void QtRichTextBox::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && keyDown_) {
    int keyCode = ui::KeyEnter;
    QPointer<QtRichTextBox> self(this);
    keyDown_(keyCode, shiftState(event->modifiers()));
    if (!self) return;
    if (keyCode == 0) {
      event->accept();
      return;
    }
  }
  if (recall(*event)) {
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

bool QtRichTextBox::recall(const QKeyEvent& event) {
  const bool up = event.key() == Qt::Key_Up;
  if (!up && event.key() != Qt::Key_Down) return false;
  // The keypad's arrows carry the keypad flag; any other modifier keeps the
  // box's own meaning (Shift selects).
  if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  // While the caret has a wrapped or broken line to move to, the key moves it there.
  QTextCursor probe = textCursor();
  if (probe.movePosition(up ? QTextCursor::Up : QTextCursor::Down)) return false;

  const std::optional<QString> shown = up ? history_.older(text()) : history_.newer(text());
  if (!shown) return false;
  QPointer<QtRichTextBox> self(this);
  setText(*shown);  // raises Change as typing would
  if (self) moveCursor(QTextCursor::End);
  return true;
}

void QtRichTextBox::resetInsertion() {
  insertion_ = QTextCursor(document());
  insertion_.movePosition(QTextCursor::End);
}

}  // namespace yarnek::qtui
