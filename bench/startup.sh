#!/usr/bin/env bash
# Start-up figures of the built player beside gst-play-1.0 on the same files, in
# the same run, on a private virtual display: the time from starting the
# program to its first audio buffer and to its dialog being shown, and the peak
# memory, each the median of several runs; then the device's open per file kind.
# Run by hand; it prints a table and judges nothing.
# Usage: bench/startup.sh [build directory, default build-bench] [runs, default 7]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-bench}")"
runs="${2:-7}"

readonly kCaptureRateHz=16000
readonly kCaptureBytesPerMs=$((kCaptureRateHz * 2 / 1000))
readonly kPlayedMs=1500           # each run lasts one play-through of the test media
readonly kRunDeadlineS=20
readonly kPollPeriodS=0.002

if [ "${SONVARA_BENCH_ON_DISPLAY:-}" != 1 ]; then
  # A build directory given is used as it is configured; a new one is Release.
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  if ! cmake --build "$build" -j"$(nproc)" --target sonvara sonvara_make_test_media sonvara_open_bench \
    >"$build/bench-build.log" 2>&1; then
    cat "$build/bench-build.log" >&2
    exit 1
  fi
  SONVARA_BENCH_ON_DISPLAY=1 exec "$root/tests/e2e/with_display.sh" "$0" "$build" "$runs"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tests/support/sonvara_make_test_media" "$work/media"

capture_sink="audioconvert ! audioresample ! audio/x-raw,format=S16LE,channels=1,rate=$kCaptureRateHz ! fdsink fd=3 sync=true"

now_us() { echo "${EPOCHREALTIME/./}"; }

median() {
  sort -n | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "-"; exit }
    if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Writes the time in microseconds at which a window titled Sonvara is first visible.
watch_for_dialog() {
  local out=$1
  until xdotool search --onlyvisible --name '^Sonvara$' >/dev/null 2>&1; do sleep "$kPollPeriodS"; done
  now_us >"$out"
}

# One run of a program on a file; appends "audio_ms window_ms peak_kb" to $work/<label>.
run_once() {
  local label=$1 file=$2
  shift 2
  local capture="$work/capture.raw" stats="$work/time.txt" window_at="$work/window_at"
  rm -f "$capture" "$stats" "$window_at"
  : >"$capture"

  local watcher=""
  if [ "$label" = sonvara ]; then
    watch_for_dialog "$window_at" &
    watcher=$!
  fi

  local start audio_at="" deadline=$((SECONDS + kRunDeadlineS))
  start=$(now_us)
  SONVARA_AUDIO_SINK="$capture_sink" /usr/bin/time -f %M -o "$stats" "$@" "$file" 3>>"$capture" >/dev/null 2>&1 &
  local timer=$!

  until [ -s "$capture" ] || [ "$SECONDS" -ge "$deadline" ]; do sleep "$kPollPeriodS"; done
  [ -s "$capture" ] && audio_at=$(now_us)
  # Let it play the file through, so that the peak memory is that of playing.
  while kill -0 "$timer" 2>/dev/null && [ "$(stat -c %s "$capture")" -lt $((kPlayedMs * kCaptureBytesPerMs)) ] &&
    [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.05
  done
  local child
  child=$(pgrep -P "$timer" || true)
  if [ -n "$child" ]; then kill -TERM "$child" 2>/dev/null || true; fi
  wait "$timer" 2>/dev/null || true

  local window_ms="-"
  if [ -n "$watcher" ]; then
    local waited=0
    until [ -s "$window_at" ] || [ "$waited" -ge 100 ]; do sleep 0.01; waited=$((waited + 1)); done
    kill "$watcher" 2>/dev/null || true
    wait "$watcher" 2>/dev/null || true
    [ -s "$window_at" ] && window_ms=$((($(cat "$window_at") - start) / 1000))
  fi
  local audio_ms="-"
  [ -n "$audio_at" ] && audio_ms=$(((audio_at - start) / 1000))
  echo "$audio_ms $window_ms $(tail -n1 "$stats" 2>/dev/null || echo -)" >>"$work/$label"
}

column_median() {
  awk -v c="$2" '$c != "-" { print $c }' "$1" | median
}

printf 'Start-up, median of %d runs (%s build; first audio: the first write of the capture sink)\n' "$runs" \
  "$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")"
printf '%-10s %-14s %16s %16s %14s\n' file program "first audio ms" "dialog shown ms" "peak RSS MB"
for file in tone.wav notes.mid; do
  rm -f "$work/sonvara" "$work/gst-play"
  for ((run = 0; run < runs; run++)); do
    run_once sonvara "$work/media/$file" "$build/sonvara"
    run_once gst-play "$work/media/$file" gst-play-1.0 --no-interactive -q --audiosink "$capture_sink"
  done
  for label in sonvara gst-play; do
    peak_kb=$(column_median "$work/$label" 3)
    peak_mb=$(awk -v kb="$peak_kb" 'BEGIN { if (kb == "-") print "-"; else printf "%.1f", kb / 1024 }')
    printf '%-10s %-14s %16s %16s %14s\n' "$file" "$label" "$(column_median "$work/$label" 1)" \
      "$(column_median "$work/$label" 2)" "$peak_mb"
  done
done

echo
"$build/bench/sonvara_open_bench" "$work/open-media" "$runs"
