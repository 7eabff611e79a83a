#include "ui/qt/windows/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtMath>

namespace yarnek::qtui {
namespace {

constexpr double kTwipsPerInch = 1440.0;
constexpr double kFallbackDpi = 96.0;

}  // namespace

TwipsScale::TwipsScale() : TwipsScale(QGuiApplication::primaryScreen()) {}

TwipsScale::TwipsScale(double dpiX, double dpiY)
    : dpiX_(dpiX > 0 ? dpiX : kFallbackDpi), dpiY_(dpiY > 0 ? dpiY : kFallbackDpi) {}

TwipsScale::TwipsScale(const QScreen* screen)
    : TwipsScale(screen ? screen->logicalDotsPerInchX() : kFallbackDpi,
                 screen ? screen->logicalDotsPerInchY() : kFallbackDpi) {}

int TwipsScale::x(int twips) const { return qRound(twips * dpiX_ / kTwipsPerInch); }

int TwipsScale::y(int twips) const { return qRound(twips * dpiY_ / kTwipsPerInch); }

QSize TwipsScale::size(int widthTwips, int heightTwips) const { return {x(widthTwips), y(heightTwips)}; }

QRect TwipsScale::rect(int leftTwips, int topTwips, int widthTwips, int heightTwips) const {
  // Edges are converted, not the size, so controls that touch in twips touch in pixels.
  const int left = x(leftTwips);
  const int top = y(topTwips);
  return {left, top, x(leftTwips + widthTwips) - left, y(topTwips + heightTwips) - top};
}

}  // namespace yarnek::qtui
