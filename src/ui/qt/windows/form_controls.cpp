#include "ui/qt/windows/form_controls.h"

#include "ui/qt/windows/caption_fit.h"
#include "ui/qt/windows/qt_window.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace yarnek::qtui {

QGroupBox* makeFrame(QWidget* parent, const QString& name, const QString& caption, const QRect& place) {
  auto* frame = named(new QGroupBox(caption, parent), name);
  frame->setGeometry(place);
  keepCaptionWhole(*frame);
  return frame;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& place) {
  auto* label = named(new QLabel(text, parent), name);
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(place);
  keepCaptionWhole(*label);
  return label;
}

QLineEdit* makeTextBox(QWidget* parent, const QString& name, const QString& text, const QRect& place) {
  // QLineEdit lays out its text in the application's font before the
  // window's font reaches it: given later, the text is shaped once, in the
  // window's font, which saves shaping it in a face the window never shows.
  auto* edit = named(new QLineEdit(parent), name);
  edit->setText(text);
  edit->setGeometry(place);
  return edit;
}

QCheckBox* makeCheckBox(QWidget* parent, const QString& name, const QString& caption, const QRect& place) {
  auto* box = named(new QCheckBox(caption, parent), name);
  box->setGeometry(place);
  keepCaptionWhole(*box);
  return box;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, const QRect& place) {
  auto* button = named(new QPushButton(caption, parent), name);
  button->setAutoDefault(false);
  button->setDefault(false);
  button->setGeometry(place);
  keepCaptionWhole(*button);
  return button;
}

}  // namespace yarnek::qtui
