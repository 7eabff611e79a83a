#!/usr/bin/env bash
# Runs yarnek-demo's scripted session on a virtual X display (Xvfb) with a
# light window manager, so that the pictures show the windows as a desktop
# does, frames and title bars included, and writes them to OUT_FOLDER.
#
#   tests/e2e/take-screenshots.sh YARNEK_DEMO OUT_FOLDER
#
# Without Xvfb the session runs on Qt's offscreen platform instead, and the
# pictures show the windows without frames.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 YARNEK_DEMO OUT_FOLDER" >&2; exit 2; }
demo=$(realpath "$1")
out=$2
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${YARNEK_ON_VIRTUAL_DISPLAY:-}" ]; then
  if ! command -v xvfb-run >/dev/null; then
    echo "take-screenshots: no Xvfb; the pictures show the windows without frames" >&2
    QT_QPA_PLATFORM=offscreen timeout 120 "$demo" --out "$out"
    exit
  fi
  # -noreset keeps the desktop colour when a client disconnects.
  exec xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96 -noreset" \
    env YARNEK_ON_VIRTUAL_DISPLAY=1 "$0" "$@"
fi

# On the virtual display.
wm=
stop_wm() { if [ -n "$wm" ]; then kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true; fi; }
trap stop_wm EXIT
if command -v openbox >/dev/null; then
  openbox --config-file "$here/openbox-rc.xml" >/dev/null 2>&1 &
  wm=$!
  # Until the window manager has taken over the screen (at most 5 s).
  for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
fi
if command -v xsetroot >/dev/null; then xsetroot -solid '#4a6f96'; fi
QT_QPA_PLATFORM=xcb timeout 120 "$demo" --out "$out"
