#!/usr/bin/env bash
# Takes the README's pictures from the real program on a virtual display with a
# window manager: the dialog playing the sample melody (docs/dialog.png) and
# its About box (docs/about.png), each with its window frame.
# Usage: scripts/make-screenshots.sh [build dir, default build]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)

if [ -z "${SONVARA_SCREENSHOT_DISPLAY:-}" ]; then
  exec env SONVARA_SCREENSHOT_DISPLAY=1 "$root/tests/e2e/with_display.sh" "$0" "$build"
fi

readonly kWindowDeadlineS=20
readonly kPlayingDeadlineS=10
readonly kPollS=0.1
readonly kChangesWhilePlaying=3

work=$(mktemp -d)
player=""
cleanup() {
  if [ -n "$player" ] && kill -0 "$player" 2>/dev/null; then
    kill -TERM "$player" 2>/dev/null || true
    wait "$player" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Each wait polls until its condition holds or its deadline passes.
poll_until() {  # poll_until <deadline s> <what> <command...>
  local deadline=$((SECONDS + $1)) what=$2
  shift 2
  until "$@"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "make-screenshots: timed out waiting for $what" >&2
      exit 1
    fi
    sleep "$kPollS"
  done
}

window_titled() {  # the player's visible window whose title matches, if any
  xdotool search --all --onlyvisible --pid "$player" --name "$1" 2>/dev/null | head -n1
}

found_window() {  # found_window <variable> <title regex>
  local id
  id=$(window_titled "$2")
  [ -n "$id" ] && printf -v "$1" '%s' "$id"
}

# The window with its frame: the client area from xwininfo widened by the frame
# extents the window manager announces.
frame_geometry() {
  local info x y width height extents left right top bottom
  info=$(xwininfo -id "$1")
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  width=$(sed -n 's/.*Width: *//p' <<<"$info")
  height=$(sed -n 's/.*Height: *//p' <<<"$info")
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
  IFS=, read -r left right top bottom <<<"${extents:-0,0,0,0}"
  echo "$((width + left + right))x$((height + top + bottom))+$((x - left))+$((y - top))"
}

capture() {  # capture <window> <file>
  import -window root -crop "$(frame_geometry "$1")" +repage "$2"
}

differs() {  # whether two pictures differ in any pixel
  local pixels
  pixels=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
  [ "${pixels%% *}" != 0 ]
}

sample=$work/sample.mid
bash "$root/scripts/make-sample.sh" "$sample"
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
(cd "$work" && SONVARA_AUDIO_SINK="fakesink sync=true" exec "$build/sonvara" sample.mid) &
player=$!

dialog=""
poll_until "$kWindowDeadlineS" "the dialog" found_window dialog '^Sonvara$'
xdotool windowactivate --sync "$dialog"
# Playing: the picture has changed kChangesWhilePlaying times since the window
# appeared (drawn, then the clock and the slider moving on each second).
capture "$dialog" "$work/last.png"
picture_has_changed() {
  capture "$dialog" "$work/now.png" && differs "$work/now.png" "$work/last.png" &&
    mv "$work/now.png" "$work/last.png"
}
for ((change = 0; change < kChangesWhilePlaying; change++)); do
  poll_until "$kPlayingDeadlineS" "the dialog's clock to advance" picture_has_changed
done
mkdir -p "$root/docs"
capture "$dialog" "$root/docs/dialog.png"

# The About box, through the dialog's window menu (Shift+F10, then its entry's mnemonic).
visible_windows() { xdotool search --all --onlyvisible --pid "$player" '' 2>/dev/null | wc -l; }
menu_is_open() { [ "$(visible_windows)" -gt 1 ]; }
xdotool key shift+F10
poll_until "$kWindowDeadlineS" "the window menu" menu_is_open
xdotool key o
about=""
poll_until "$kWindowDeadlineS" "the About box" found_window about '^Info about Sonvara$'
xdotool windowactivate --sync "$about"
capture "$about" "$root/docs/about.png"
xdotool key Return

kill -TERM "$player"
wait "$player"
player=""
echo "make-screenshots: wrote docs/dialog.png and docs/about.png"
