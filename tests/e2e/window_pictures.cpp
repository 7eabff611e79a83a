/*
 * Draws several windows into one image by one of two routes, picked on each call by the platform
 * name: a single grab of the primary screen around them, or a grab of each widget painted onto a
 * shared canvas.
 */
#include "window_pictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace yarnek::e2e {
namespace {

const QColor kBackground(0x4a, 0x6f, 0x96);

QImage fromScreen(const QList<QWidget*>& windows, const QRect& alsoOnScreen, int margin) {
  QRect area = alsoOnScreen;
  for (const QWidget* window : windows) area = area.united(window->frameGeometry());
  QScreen* screen = QGuiApplication::primaryScreen();
  // Clipped to the screen: on one that begins at 0, a window at x = 5 with margin 16 would start
  // at -11 and starts at 0 instead.
  area = area.adjusted(-margin, -margin, margin, margin).intersected(screen->geometry());
  return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

QImage sideBySide(const QList<QWidget*>& windows, int margin) {
  QList<QPixmap> pictures;
  QSize size(margin, 0);
  for (QWidget* window : windows) {
    pictures.append(window->grab());
    // One margin stands before the first picture and one after each: two pictures 100 wide at
    // margin 16 give 16 + 116 + 116 = 248.
    size.rwidth() += pictures.back().width() + margin;
    size.rheight() = qMax(size.height(), pictures.back().height() + 2 * margin);
  }
  QImage canvas(size, QImage::Format_RGB32);
  canvas.fill(kBackground);
  QPainter painter(&canvas);
  int x = margin;
  for (const QPixmap& picture : pictures) {
    painter.drawPixmap(x, margin, picture);
    x += picture.width() + margin;
  }
  return canvas;
}

}  // namespace

bool screenCanBeRead() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

QImage pictureOf(const QList<QWidget*>& windows, const QRect& alsoOnScreen, int margin) {
  return screenCanBeRead() ? fromScreen(windows, alsoOnScreen, margin) : sideBySide(windows, margin);
}

}  // namespace yarnek::e2e
