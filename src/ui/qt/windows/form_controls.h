#pragma once
// Builders for the plain controls of the window designs: placed in pixels,
// named after the design, plain text only.

#include <QRect>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace yarnek::qtui {

QGroupBox* makeFrame(QWidget* parent, const QString& name, const QString& caption, const QRect& place);
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& place);
QLineEdit* makeTextBox(QWidget* parent, const QString& name, const QString& text, const QRect& place);
QCheckBox* makeCheckBox(QWidget* parent, const QString& name, const QString& caption, const QRect& place);
// Never a default button: Enter and Escape do not press it.
QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, const QRect& place);

}  // namespace yarnek::qtui
