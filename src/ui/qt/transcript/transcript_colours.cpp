#include "ui/qt/transcript/transcript_colours.h"

#include <algorithm>
#include <cmath>

namespace yarnek::qtui {
namespace {

// Text reads well from 4.5:1 on. The writers' red stands at 4:1 on white,
// and a light background keeps the writers' colours as long as they reach 3:1.
constexpr double kLegible = 4.5;
constexpr double kAsDesigned = 3.0;
// A background darker than mid grey (its luminance) is a dark one.
constexpr double kMidGrey = 0.18;
// Muted text reads, if less readily than the text.
constexpr double kMutedLegible = 3.0;

double linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// `top` drawn over `bottom`, as its alpha lets the bottom show through.
QColor over(const QColor& top, const QColor& bottom, double alpha) {
  return QColor::fromRgbF(float(top.redF() * alpha + bottom.redF() * (1 - alpha)),
                          float(top.greenF() * alpha + bottom.greenF() * (1 - alpha)),
                          float(top.blueF() * alpha + bottom.blueF() * (1 - alpha)));
}

double luminance(const QColor& colour) {
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

}  // namespace

double contrastRatio(const QColor& first, const QColor& second) {
  const double a = luminance(first), b = luminance(second);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor storedColour(ui::Colour colour) {
  return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

TranscriptColours::TranscriptColours(const QPalette& palette)
    : base_(palette.color(QPalette::Active, QPalette::Base)),
      text_(palette.color(QPalette::Active, QPalette::Text)),
      dark_(luminance(base_) < kMidGrey) {
  // A style sheet may darken the background and leave the text black.
  if (contrastRatio(text_, base_) < kLegible) text_ = dark_ ? QColor(Qt::white) : QColor(Qt::black);
  muted_ = palette.color(QPalette::Active, QPalette::PlaceholderText);
  if (contrastRatio(over(muted_, base_, muted_.alphaF()), base_) < kMutedLegible) muted_ = over(text_, base_, 0.6);
}

QColor TranscriptColours::shown(ui::Colour colour) const {
  for (const auto& [stored, drawn] : worked_)
    if (stored == colour) return drawn;
  worked_.emplace_back(colour, adjusted(colour));
  return worked_.back().second;
}

QColor TranscriptColours::adjusted(ui::Colour colour) const {
  if (colour == ui::Black) return text_;
  const QColor stored = storedColour(colour);
  if (contrastRatio(stored, base_) >= (dark_ ? kLegible : kAsDesigned)) return stored;
  // The least change of lightness that reads well, found by halving: towards
  // white on a dark background, towards black on a light one.
  const QColor hsl = stored.toHsl();
  double near = hsl.lightnessF(), far = dark_ ? 1.0 : 0.0;
  for (int step = 0; step < 16; ++step) {
    const double middle = (near + far) / 2;
    if (contrastRatio(QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), middle), base_) >= kLegible)
      far = middle;
    else
      near = middle;
  }
  return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), far).toRgb();
}

}  // namespace yarnek::qtui
