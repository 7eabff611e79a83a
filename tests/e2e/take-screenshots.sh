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

if ! command -v xvfb-run >/dev/null || ! command -v openbox >/dev/null; then
  echo "take-screenshots: no Xvfb or openbox; the pictures show the windows without frames" >&2
  QT_QPA_PLATFORM=offscreen timeout 120 "$demo" --out "$out"
  exit
fi
QT_QPA_PLATFORM=xcb "$here/../support/with-window-manager.sh" timeout 120 "$demo" --out "$out"
