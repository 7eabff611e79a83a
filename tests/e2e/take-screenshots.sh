#!/usr/bin/env bash
# Runs yarnek-demo's scripted session on a virtual X display (Xvfb) with a
# light window manager, so that the pictures show the windows as a desktop
# does, frames and title bars included, and writes them to OUT_FOLDER. A
# notification daemon (dunst) on a session bus of the run's own shows the
# client's desktop notifications there; without dunst, the picture of one is
# left out.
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

if ! command -v xvfb-run >/dev/null || ! command -v openbox >/dev/null; then
  echo "take-screenshots: no Xvfb or openbox; the pictures show the windows without frames" >&2
  # Without a display of its own, no notification daemon: it would draw on the desktop's.
  env -u DISPLAY QT_QPA_PLATFORM=offscreen "$here/with-notification-daemon.sh" timeout 120 "$demo" --out "$out"
  exit
fi
# dunst draws its popups into a window of this name, which the demo looks for.
popup=()
command -v dunst >/dev/null && popup=(--notification-window Dunst)
QT_QPA_PLATFORM=xcb "$here/../support/with-window-manager.sh" "$here/with-notification-daemon.sh" \
  timeout 120 "$demo" --out "$out" "${popup[@]}"
