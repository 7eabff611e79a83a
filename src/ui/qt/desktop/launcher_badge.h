#pragma once
// The count on the program's launcher in docks and task managers (Plasma,
// Dash to Dock, Plank...), which listen on the session bus for the
// com.canonical.Unity.LauncherEntry signal naming the program's menu entry.
// A signal costs no round trip and needs no listener; where no session bus
// runs, nothing happens.

namespace yarnek::qtui {

class LauncherBadge {
 public:
  // 0 takes the count away.
  void show(int count);

 private:
  bool busChecked_ = false;
  bool busAvailable_ = false;
};

}  // namespace yarnek::qtui
