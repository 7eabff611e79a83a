#pragma once
// Pictures of windows as a person sees them. On a window system whose screen
// can be read (X11), the screen's area around the windows, frames and title
// bars included. Without one (the offscreen platform), each window drawn by
// itself, laid side by side on a plain background.

#include <QImage>
#include <QList>
#include <QRect>

class QWidget;

namespace yarnek::e2e {

// `alsoOnScreen` is an area of the screen shown as well, such as another
// program's window; without a screen to read it is left out.
QImage pictureOf(const QList<QWidget*>& windows, const QRect& alsoOnScreen = QRect(), int margin = 16);

// Whether pictures show the screen, so that another program's window can be in them.
bool screenCanBeRead();

}  // namespace yarnek::e2e
