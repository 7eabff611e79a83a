#!/usr/bin/env bash
# Runs a command on a D-Bus session bus of its own with a notification daemon
# (dunst, set up by the dunstrc beside this script) drawing on the current X
# display, so that a scripted session's desktop notifications show on its
# virtual display and never reach the machine's own desktop. Without dunst or
# without a display the command runs without a session bus.
#
#   tests/e2e/with-notification-daemon.sh COMMAND [ARGUMENT...]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARGUMENT...]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)

# Without a daemon to show them, no bus either: the bus would try to start
# the daemon through its service files for every notification, and fail.
reason=
if [ -z "${DISPLAY:-}" ]; then
  reason="no X display"
elif ! command -v dunst >/dev/null; then
  reason="no dunst"
elif ! command -v dbus-run-session >/dev/null; then
  reason="no dbus-run-session"
fi
if [ -n "$reason" ]; then
  echo "with-notification-daemon: $reason; no desktop notifications are shown" >&2
  # The client would otherwise find the machine's bus by either of these.
  exec env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR "$@"
fi
if [ -z "${YARNEK_ON_OWN_BUS:-}" ]; then
  # The bus ends with the command, and with it a daemon left behind.
  exec dbus-run-session -- env YARNEK_ON_OWN_BUS=1 "$0" "$@"
fi

daemon=
stop_daemon() { if [ -n "$daemon" ]; then kill "$daemon" 2>/dev/null || true; wait "$daemon" 2>/dev/null || true; fi; }
trap stop_daemon EXIT
trap 'exit 130' INT TERM HUP

# Asks the bus itself: a call to the service would start a dunst with its
# default settings through the bus's service files.
service_up() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null | grep -q 'boolean true'
}

dunst -config "$here/dunstrc" >/dev/null 2>&1 &
daemon=$!
# Until it has taken the service's name (at most 10 s): a notification sent
# before would start another dunst, with its default settings.
for _ in $(seq 100); do
  service_up && break
  kill -0 "$daemon" 2>/dev/null || break
  sleep 0.1
done
service_up || echo "with-notification-daemon: dunst did not start; no desktop notifications are shown" >&2
"$@"
