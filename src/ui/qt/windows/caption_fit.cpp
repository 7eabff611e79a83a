#include "ui/qt/windows/caption_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace yarnek::qtui {
namespace {

constexpr char kWholeCaption[] = "yarnekWholeCaption";
// Smaller than this, a caption no longer reads at all; and how finely the
// size is chosen.
constexpr double kSmallestPointSize = 4.0;
constexpr double kSmallestPixelSize = 5.0;
constexpr double kPointStep = 0.25;

bool textFits(const QWidget& control, const QString& text, const QRect& room) {
  const QSize needs = control.fontMetrics().size(Qt::TextShowMnemonic, text);
  return needs.width() <= room.width() && needs.height() <= room.height();
}

QStyleOptionButton buttonOption(const QAbstractButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  option.icon = button.icon();
  option.iconSize = button.iconSize();
  if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
    if (push->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
    if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
  }
  return option;
}

bool labelFits(const QLabel& label) {
  // As QLabel places its text: inside the margin, and a framed label indents it.
  QRect room = label.contentsRect();
  const int margin = label.margin();
  room.adjust(margin, margin, -margin, -margin);
  int indent = label.indent();
  if (indent < 0 && label.frameWidth() > 0) indent = label.fontMetrics().horizontalAdvance(u'x') / 2 - margin;
  if (indent > 0) room.setWidth(room.width() - indent);
  return textFits(label, label.text(), room);
}

bool buttonFits(const QAbstractButton& button) {
  const QStyleOptionButton option = buttonOption(button);
  QStyle::SubElement contents = QStyle::SE_PushButtonContents;
  if (qobject_cast<const QCheckBox*>(&button)) contents = QStyle::SE_CheckBoxContents;
  if (qobject_cast<const QRadioButton*>(&button)) contents = QStyle::SE_RadioButtonContents;
  QRect room = button.style()->subElementRect(contents, &option, &button);
  if (!option.icon.isNull()) room.setWidth(room.width() - option.iconSize.width() - 4);
  return textFits(button, option.text, room);
}

// A frame's title sits in from its edges; the frame's least width says by how much.
bool frameTitleFits(const QGroupBox& frame) { return frame.minimumSizeHint().width() <= frame.width(); }

// Sets `size` on a copy of `font`, in the unit the font was given in.
QFont resized(QFont font, double size, bool inPixels) {
  if (inPixels)
    font.setPixelSize(std::max(1, int(size)));
  else
    font.setPointSizeF(size);
  return font;
}

// Gives `control` the window's font: inherited where it can be, set where its
// parent is a frame whose title took a smaller one.
void takeWindowFont(QWidget& control, const QFont& windowFont) {
  control.setFont(QFont());
  if (control.font() != windowFont) control.setFont(windowFont);
}

void fitCaption(QWidget& control, const QFont& windowFont) {
  control.ensurePolished();  // a style sheet's font and padding count
  takeWindowFont(control, windowFont);
  if (!captionFits(control)) {
    const bool inPixels = windowFont.pointSizeF() <= 0;
    const double step = inPixels ? 1.0 : kPointStep;
    // The largest size that fits, to a step: `fits` does, `cut` does not.
    double fits = inPixels ? kSmallestPixelSize : kSmallestPointSize;
    double cut = inPixels ? windowFont.pixelSize() : windowFont.pointSizeF();
    while (cut - fits > step) {
      const double middle = fits + std::max(1.0, std::floor((cut - fits) / 2 / step)) * step;
      control.setFont(resized(windowFont, middle, inPixels));
      (captionFits(control) ? fits : cut) = middle;
    }
    control.setFont(resized(windowFont, fits, inPixels));
  }
  // A frame's font is its title's: what it holds keeps the window's.
  if (qobject_cast<const QGroupBox*>(&control))
    for (QWidget* inside : control.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) takeWindowFont(*inside, windowFont);
}

}  // namespace

void keepCaptionWhole(QWidget& control) { control.setProperty(kWholeCaption, true); }

bool captionFits(const QWidget& control) {
  if (const auto* label = qobject_cast<const QLabel*>(&control)) return labelFits(*label);
  if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) return buttonFits(*button);
  if (const auto* frame = qobject_cast<const QGroupBox*>(&control)) return frameTitleFits(*frame);
  return true;
}

void fitCaptions(QWidget& window) {
  // Frames come before what they hold, which then starts from the window's font again.
  const QFont windowFont = window.font();
  for (QWidget* control : window.findChildren<QWidget*>())
    if (control->property(kWholeCaption).toBool()) fitCaption(*control, windowFont);
}

}  // namespace yarnek::qtui
