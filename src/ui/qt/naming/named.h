#pragma once
// The one name a control goes by, for tests and automation alike: the
// windows' controls and the transcript's are named the same way. A screen
// reader hears what a person sees instead (a field's label, a button's
// caption, a window's title), which Qt reads from the control itself.

#include <QString>

namespace yarnek::qtui {

template <class W>
W* named(W* widget, const QString& name) {
  widget->setObjectName(name);
  return widget;
}

}  // namespace yarnek::qtui
