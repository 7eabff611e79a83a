#include "ui/qt/transcript/transcript_find_bar.h"

#include "ui/qt/naming/named.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace yarnek::qtui {
namespace {

// The find box's own keys; the rest edit its text as in any box.
class FindBox final : public QLineEdit {
 public:
  FindBox(QWidget* parent, std::function<void(bool)>& step, std::function<void()>& close)
      : QLineEdit(parent), step_(step), close_(close) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_F3:
        if (step_) step_(!shift);
        break;
      case Qt::Key_Escape:
        if (close_) close_();
        break;
      default:
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
  }

 private:
  std::function<void(bool)>& step_;
  std::function<void()>& close_;
};

}  // namespace

QString findCountText(bool finding, qsizetype ordinal, qsizetype counted, bool complete) {
  if (!finding) return {};
  if (complete && counted == 0) return QStringLiteral("No matches");
  const QString place = ordinal > 0 ? QString::number(ordinal) : QStringLiteral("\u2026");
  if (counted == 0) return place;
  return place + QStringLiteral(" of ") + QString::number(counted) + (complete ? QString() : QStringLiteral("+"));
}

TranscriptFindBar::TranscriptFindBar(QWidget* parent) : QFrame(parent) {
  named(this, QStringLiteral("fraFind"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  // The box is named by its label, as every field is, and its count says
  // how the search stands as its description, which a screen reader reads
  // after the name and again whenever it changes.
  auto* label = named(new QLabel(tr("Find:"), this), QStringLiteral("lblFind"));
  txtFind_ = named(new FindBox(this, step_, close_), QStringLiteral("txtFind"));
  label->setBuddy(txtFind_);
  txtFind_->setClearButtonEnabled(false);
  lblFindCount_ = named(new QLabel(this), QStringLiteral("lblFindCount"));
  lblFindCount_->setTextFormat(Qt::PlainText);
  lblFindCount_->setMinimumWidth(lblFindCount_->fontMetrics().horizontalAdvance(QStringLiteral("9999 of 99999+")));
  lblFindCount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* close = named(new QToolButton(this), QStringLiteral("cmdFindClose"));
  close->setText(QStringLiteral("\u00d7"));
  close->setToolTip(tr("Close (Esc)"));
  close->setAutoRaise(true);
  close->setFocusPolicy(Qt::NoFocus);  // the keyboard closes the bar with Esc

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(2, 2, 2, 2);
  row->setSpacing(4);
  row->addWidget(label);
  row->addWidget(txtFind_, 1);
  row->addWidget(lblFindCount_);
  row->addWidget(close);

  connect(txtFind_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (textChanged_) textChanged_(text);
  });
  connect(close, &QToolButton::clicked, this, [this] {
    if (close_) close_();
  });
}

QString TranscriptFindBar::text() const { return txtFind_->text(); }

void TranscriptFindBar::focusText() {
  txtFind_->setFocus(Qt::ShortcutFocusReason);
  txtFind_->selectAll();
}

void TranscriptFindBar::setCount(const QString& count) {
  if (count == lblFindCount_->text()) return;
  lblFindCount_->setText(count);
  // The box's description waits for the count to be known: a long
  // transcript is counted a few milliseconds at a time, and each step told
  // would be a word more for the screen reader to say.
  const bool known = !count.endsWith(u'+') && !count.startsWith(u'\u2026');
  if (known) txtFind_->setAccessibleDescription(count);
}

}  // namespace yarnek::qtui
