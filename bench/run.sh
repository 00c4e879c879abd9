#!/usr/bin/env bash
# The player's figures beside gst-play-1.0, run by hand; prints them and judges nothing:
#   start-up (first audio, dialog mapped, peak memory, close to exit) in
#   interleaved rounds on a private Xvfb; slider notifications and ticks through
#   the real dialog; one open of the device per kind.
# mpv is compared too where it is installed (it is not among the project's
# dependencies: apt-get install --no-install-recommends mpv).
# Usage: bench/run.sh [build directory, default build-bench] [rounds, default 15]
# SONVARA_BENCH_EARLIER=<an earlier build of the player> runs it in the same rounds.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-bench}")"
rounds="${2:-15}"
media="${SONVARA_BENCH_MEDIA:-${TMPDIR:-/tmp}/sonvara-bench-media}"

# A build directory given is used as it is configured; a new one is Release.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
if ! cmake --build "$build" -j6 --target sonvara sonvara_startup_bench sonvara_dialog_bench sonvara_open_bench \
  >"$build/bench-build.log" 2>&1; then
  cat "$build/bench-build.log" >&2
  exit 1
fi

printf '%s build, %s; %s\n' "$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")" \
  "$(git -C "$root" describe --always --dirty)" "$(uptime)"
# In a D-Bus session, as on a desktop: without one each start of the player
# would first ask dbus-launch for a bus, some 30 ms here.
dbus-run-session -- "$build/bench/sonvara_startup_bench" "$build/sonvara" "$media" "$rounds" \
  ${SONVARA_BENCH_EARLIER:+"$SONVARA_BENCH_EARLIER"}
echo
QT_QPA_PLATFORM=offscreen "$build/bench/sonvara_dialog_bench" "$media"
echo
"$build/bench/sonvara_open_bench" "$media/open" 9
echo "after: $(uptime)"
