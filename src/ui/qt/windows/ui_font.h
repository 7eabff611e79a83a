#pragma once
// The windows are designed around Tahoma 8.25 pt, which Linux rarely has.

#include <QFont>

namespace yarnek::qtui {

// Tahoma 8.25 pt when installed, else the closest sans font that fontconfig
// knows (a condensed humanist sans first), else the system's general font at that size.
QFont windowFont();

}  // namespace yarnek::qtui
