#pragma once
// Whether the desktop's session bus is there to be used. Without an address,
// the D-Bus library would start a bus of its own (autolaunch), which may hang
// or complain; only a bus that is there is used.

namespace yarnek::qtui {

bool sessionBusAdvertised();

}  // namespace yarnek::qtui
