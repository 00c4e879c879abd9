#!/usr/bin/env bash
# Runs a command on a private virtual X display with a window manager (without
# one, windows are never activated, placed or asked to close as on a desktop)
# and in a D-Bus session of its own, as a desktop session gives its programs.
# Usage: with_display.sh command [args...]; the command's exit status is kept.
# SONVARA_SCREEN_GEOMETRY (default 1024x768x24) sizes the screen.
set -euo pipefail

readonly kScreenGeometry="${SONVARA_SCREEN_GEOMETRY:-1024x768x24}"
readonly kStartDeadlineS=15

if [ $# -lt 1 ]; then
  echo "usage: $0 command [args...]" >&2
  exit 2
fi

workdir=$(mktemp -d)
xvfb_pid=""
wm_pid=""
cleanup() {
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; wait "$wm_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$workdir"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it once it accepts clients.
Xvfb -displayfd 3 -screen 0 "$kScreenGeometry" -nolisten tcp -noreset \
  3>"$workdir/display" >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!

deadline=$((SECONDS + kStartDeadlineS))
until grep -q '^[0-9]' "$workdir/display" 2>/dev/null; do
  if ! kill -0 "$xvfb_pid" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
    echo "with_display: Xvfb did not start" >&2
    cat "$workdir/xvfb.log" >&2
    exit 1
  fi
  sleep 0.05
done
export DISPLAY=":$(head -n1 "$workdir/display")"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

# openbox announces itself on the root window before it has finished starting,
# and a window mapped in between is never framed nor shown (seen under full
# load); the command it runs once started is the sign that it manages windows.
openbox --sm-disable --startup "touch '$workdir/wm-started'" >"$workdir/openbox.log" 2>&1 &
wm_pid=$!
until [ -e "$workdir/wm-started" ]; do
  if ! kill -0 "$wm_pid" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
    echo "with_display: openbox did not start" >&2
    cat "$workdir/openbox.log" >&2
    exit 1
  fi
  sleep 0.05
done

# Without a session bus, the toolkit's accessibility bridge has libdbus start
# one for the display by forking the program while its threads run, and the
# sanitizers' allocator can leave that child waiting on a lock for ever.
status=0
dbus-run-session -- "$@" || status=$?
exit "$status"
