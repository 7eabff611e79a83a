#pragma once
// Window designs give places and sizes in twips, 1440 to the logical inch.
// Converting with the screen's logical DPI keeps the designed proportions on
// any screen (15 twips are one pixel at 96 DPI).

#include <QRect>
#include <QSize>

class QScreen;

namespace yarnek::qtui {

class TwipsScale {
 public:
  // The primary screen's logical DPI (96 when there is no screen).
  TwipsScale();
  TwipsScale(double dpiX, double dpiY);
  explicit TwipsScale(const QScreen* screen);

  int x(int twips) const;
  int y(int twips) const;
  QSize size(int widthTwips, int heightTwips) const;
  QRect rect(int leftTwips, int topTwips, int widthTwips, int heightTwips) const;

 private:
  double dpiX_;
  double dpiY_;
};

}  // namespace yarnek::qtui
