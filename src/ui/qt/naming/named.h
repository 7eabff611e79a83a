#pragma once
// The one name a control goes by, for tests, automation and screen readers
// alike: the windows' controls and the transcript's are named the same way.

#include <QString>

namespace yarnek::qtui {

template <class W>
W* named(W* widget, const QString& name) {
  widget->setObjectName(name);
  widget->setAccessibleName(name);
  return widget;
}

}  // namespace yarnek::qtui
