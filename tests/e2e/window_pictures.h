#pragma once
// Pictures of windows as a person sees them. On a window system whose screen
// can be read (X11), the screen's area around the windows, frames and title
// bars included. Without one (the offscreen platform), each window drawn by
// itself, laid side by side on a plain background.

#include <QImage>
#include <QList>

class QWidget;

namespace yarnek::e2e {

QImage pictureOf(const QList<QWidget*>& windows, int margin = 16);

}  // namespace yarnek::e2e
