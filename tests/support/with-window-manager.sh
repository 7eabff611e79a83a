#!/usr/bin/env bash
# Runs a command on a virtual X display of its own (Xvfb) with a light window
# manager, as a desktop would show its windows: frames, title bars, focus and
# the window states that taskbars read.
#
#   tests/support/with-window-manager.sh COMMAND [ARGUMENT...]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARGUMENT...]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${YARNEK_ON_VIRTUAL_DISPLAY:-}" ]; then
  # -noreset keeps the desktop colour when a client disconnects.
  exec xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96 -noreset" \
    env YARNEK_ON_VIRTUAL_DISPLAY=1 "$0" "$@"
fi

wm=
stop_wm() { if [ -n "$wm" ]; then kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true; fi; }
trap stop_wm EXIT
openbox --config-file "$here/openbox-rc.xml" >/dev/null 2>&1 &
wm=$!
# Until the window manager has taken over the screen: at most 30 s, since a
# busy machine starts it slowly, and windows mapped before it miss their states.
managed=
for _ in $(seq 300); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then managed=1; break; fi
  sleep 0.1
done
[ -n "$managed" ] || { echo "with-window-manager: openbox did not take over the display" >&2; exit 1; }
if command -v xsetroot >/dev/null; then xsetroot -solid '#4a6f96'; fi
"$@"
