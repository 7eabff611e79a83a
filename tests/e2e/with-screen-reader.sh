#!/usr/bin/env bash
# Runs a command with the Orca screen reader listening on the desktop's
# accessibility bus, its speech written to its debug log, whose path the
# command finds in ORCA_DEBUG_FILE. Run it on a display and a session bus of
# the command's own (with-window-manager.sh, dbus-run-session): Orca starts
# the accessibility bus there and speaks with default settings. Exits 77
# (skipped) where Orca is not installed.
#
#   tests/e2e/with-screen-reader.sh COMMAND [ARGUMENT...]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARGUMENT...]" >&2; exit 2; }
command -v orca >/dev/null || { echo "with-screen-reader: orca is not installed" >&2; exit 77; }

# Orca runs once a user: a second one will not start, and one started with
# --replace kills the first. Runs of this script take turns, and wait for
# any other Orca of this user to end, each for at most two minutes.
exec 9>"${TMPDIR:-/tmp}/yarnek-screen-reader.lock"
flock -w 120 9 || { echo "with-screen-reader: another run held the screen reader for two minutes" >&2; exit 1; }
for _ in $(seq 1200); do
  pgrep -u "$(id -u)" -x orca >/dev/null || break
  sleep 0.1
done
if pgrep -u "$(id -u)" -x orca >/dev/null; then
  echo "with-screen-reader: another Orca of this user ran for two minutes" >&2
  exit 1
fi

home=$(mktemp -d)
orca_pid=
stop() {
  if [ -n "$orca_pid" ]; then
    kill "$orca_pid" 2>/dev/null || true
    # Orca busy in a call on the bus may not heed the request: 5 s, then for good.
    for _ in $(seq 50); do kill -0 "$orca_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$orca_pid" 2>/dev/null || true
    wait "$orca_pid" 2>/dev/null || true
  fi
  rm -rf "$home"
}
trap stop EXIT
# A home of its own: no settings of the machine's user, nothing left behind.
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
export ORCA_DEBUG_FILE="$home/orca-debug.out"
# No synthesizer: what Orca says is read from its log, and no speech
# server is started that would outlive the run.
export SPEECHD_CMD=/bin/false
: > "$ORCA_DEBUG_FILE"
here=$(cd "$(dirname "$0")" && pwd)
PYTHONPATH="$here/screen_reader${PYTHONPATH:+:$PYTHONPATH}" \
  orca --debug-file="$ORCA_DEBUG_FILE" >"$home/orca.out" 2>&1 9>&- &
orca_pid=$!
# Until Orca listens for the desktop's events: at most 60 s on a busy machine.
ready=
for _ in $(seq 600); do
  if grep -q "ORCA: Starting ATSPI registry" "$ORCA_DEBUG_FILE" 2>/dev/null; then ready=1; break; fi
  kill -0 "$orca_pid" 2>/dev/null || { echo "with-screen-reader: orca ended:" >&2; cat "$home/orca.out" >&2; exit 1; }
  sleep 0.1
done
[ -n "$ready" ] || { echo "with-screen-reader: orca did not start listening in 60 s" >&2; exit 1; }
set +e
"$@" 9>&-
status=$?
set -e
exit "$status"
