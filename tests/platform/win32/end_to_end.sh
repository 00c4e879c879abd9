#!/usr/bin/env bash
# End-to-end run of sonvara.exe under Wine with a generated wave file: the
# dialog appears, the sound reaches the sound server while it plays, and
# Escape ends the process. Needs the session that scripts/test-windows.sh
# prepares (display, window manager, wineserver, sound server with a null sink).
set -euo pipefail

program=$1
work=$2
deadline_s=15
mkdir -p "$work"
wave=$work/tone.wav

python3 - "$wave" <<'PY'
import math, struct, sys, wave
rate = 22050
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate)
    w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / rate)))
                           for i in range(rate * 2)))
PY

fail() { echo "end_to_end: $*" >&2; exit 1; }
# Polls a command until it succeeds or the deadline passes.
wait_for() {
  local end=$((SECONDS + deadline_s))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

player_window() { xdotool search --name '^Sonvara$' 2>/dev/null | head -n 1; }
has_player_window() { [ -n "$(player_window)" ]; }
plays_sound() { [ -n "$(pactl list short sink-inputs 2>/dev/null)" ]; }

if has_player_window; then fail "a player window is open already"; fi

wine "$program" "$(winepath -w "$wave")" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

wait_for has_player_window || fail "no dialog named Sonvara appeared"
echo "end_to_end: the dialog appeared"
# The session always has a sound server: without one the sound would go unchecked.
pactl info >/dev/null 2>&1 || fail "no sound server answers (pactl info), so the sound cannot be checked"
wait_for plays_sound || fail "no sound reached the sound server"
echo "end_to_end: the sound plays"

window=$(player_window)
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool key --window "$window" Escape
process_ended() { ! kill -0 "$pid" 2>/dev/null; }
wait_for process_ended || fail "Escape did not end the process"
trap - EXIT
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "end_to_end: Escape ended the process, with status 0"
