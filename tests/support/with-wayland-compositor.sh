#!/usr/bin/env bash
# Runs a command on a Wayland compositor of its own, weston's headless
# backend, with its own runtime folder, on Qt's wayland platform. Exits with
# 77 (a skip, with the reason) where weston or Qt's Wayland plugin is missing.
#
#   tests/support/with-wayland-compositor.sh COMMAND [ARGUMENT...]
#
# The headless backend has no seat: no keyboard focus, so no window ever
# becomes the active one. Qt 6.4's Wayland input method crashes on a key
# without a seat, so the tests run without one (a desktop has a seat).
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARGUMENT...]" >&2; exit 2; }

if ! command -v weston >/dev/null; then
  echo "SKIPPED: weston is not installed (scripts/setup installs it)"
  exit 77
fi
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || true)
if [ -z "$plugins" ] || [ ! -e "$plugins/platforms/libqwayland-generic.so" ]; then
  echo "SKIPPED: Qt's Wayland plugin is not installed (qt6-wayland; scripts/setup installs it)"
  exit 77
fi

runtime=$(mktemp -d "${TMPDIR:-/tmp}/yarnek-wayland.XXXXXX")
chmod 700 "$runtime"
compositor=
stop() {
  if [ -n "$compositor" ]; then kill "$compositor" 2>/dev/null || true; wait "$compositor" 2>/dev/null || true; fi
  rm -rf "$runtime"
}
trap stop EXIT

XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --socket=wayland-test \
  --width=1280 --height=800 --idle-time=0 >"$runtime/weston.log" 2>&1 &
compositor=$!
# Until the compositor listens: at most 30 s on a busy machine.
for _ in $(seq 300); do
  [ -S "$runtime/wayland-test" ] && break
  kill -0 "$compositor" 2>/dev/null || { cat "$runtime/weston.log" >&2; exit 1; }
  sleep 0.1
done
[ -S "$runtime/wayland-test" ] || { echo "with-wayland-compositor: weston did not start" >&2; exit 1; }

# Qt's wayland platform loads Mesa's software driver and Mesa unloads it at
# the end, so LeakSanitizer sees what the driver kept from a module that is
# gone and can neither name nor suppress it. Under the sanitizers these runs
# still check every access; the leak check of the same client code is done by
# the offscreen and X11 runs.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"; fi

XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-test QT_QPA_PLATFORM=wayland QT_IM_MODULE=none "$@"
