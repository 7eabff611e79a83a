#include "ui/qt/form_controls.h"

#include "ui/qt/qt_window.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace yarnek::qtui {

QGroupBox* makeFrame(QWidget* parent, const QString& name, const QString& caption, const QRect& place) {
  auto* frame = named(new QGroupBox(caption, parent), name);
  frame->setGeometry(place);
  return frame;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& place) {
  auto* label = named(new QLabel(text, parent), name);
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(place);
  return label;
}

QLineEdit* makeTextBox(QWidget* parent, const QString& name, const QString& text, const QRect& place) {
  auto* edit = named(new QLineEdit(text, parent), name);
  edit->setGeometry(place);
  return edit;
}

QCheckBox* makeCheckBox(QWidget* parent, const QString& name, const QString& caption, const QRect& place) {
  auto* box = named(new QCheckBox(caption, parent), name);
  box->setGeometry(place);
  return box;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, const QRect& place) {
  auto* button = named(new QPushButton(caption, parent), name);
  button->setAutoDefault(false);
  button->setDefault(false);
  button->setGeometry(place);
  return button;
}

}  // namespace yarnek::qtui
