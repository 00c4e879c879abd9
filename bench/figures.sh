#!/usr/bin/env bash
# The player's figures beside gst-play-1.0, run by hand; prints them and judges nothing:
#   start-up (first audio, dialog mapped beside an empty Qt dialog's, peak
#   memory, close to exit), then private dirty memory and CPU while playing into
#   a private PulseAudio server's null sink, in interleaved rounds on a private
#   Xvfb; Play, Stop and seeks heard at that sink; slider notifications and ticks
#   through the real dialog; one open of the device per kind.
# mpv is compared too where it is installed (it is not among the project's
# dependencies: apt-get install --no-install-recommends mpv).
# Usage: bench/figures.sh [build directory, default build-bench] [rounds, default 15]
# SONVARA_BENCH_EARLIER=<earlier builds of the player, separated by spaces> runs them in the same rounds;
# SONVARA_BENCH_FILES=<files, separated by spaces> adds them to the start-up and memory runs.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-bench}")"
rounds="${2:-15}"
media="${SONVARA_BENCH_MEDIA:-${TMPDIR:-/tmp}/sonvara-bench-media}"

# A build directory given is used as it is configured; a new one is Release.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
if ! cmake --build "$build" -j6 --target sonvara sonvara_startup_bench sonvara_bare_dialog sonvara_dialog_bench \
  sonvara_open_bench sonvara_sink_latency_bench \
  >"$build/bench-build.log" 2>&1; then
  cat "$build/bench-build.log" >&2
  exit 1
fi

# A sound server of the run's own with a null sink that plays in real time, as
# a desktop's would, reached through PULSE_SERVER by every program measured.
sound="$(mktemp -d)"
XDG_RUNTIME_DIR="$sound" pulseaudio --daemonize=no --exit-idle-time=-1 --system=false -n \
  --load="module-native-protocol-unix" --load="module-null-sink sink_name=bench_null" \
  >"$sound/pulseaudio.log" 2>&1 &
sound_pid=$!
trap 'kill "$sound_pid" 2>/dev/null; wait "$sound_pid" 2>/dev/null; rm -rf "$sound"' EXIT
export PULSE_SERVER="unix:$sound/pulse/native"
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink bench_null

printf '%s build, %s; %s\n' "$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")" \
  "$(git -C "$root" describe --always --dirty)" "$(uptime)"
# In a D-Bus session, as on a desktop: without one each start of the player
# would first ask dbus-launch for a bus, some 30 ms here.
dbus-run-session -- "$build/bench/sonvara_startup_bench" "$build/sonvara" "$media" "$rounds" \
  ${SONVARA_BENCH_EARLIER:-}
echo
"$build/bench/sonvara_sink_latency_bench" "$media" "$rounds"
echo
QT_QPA_PLATFORM=offscreen "$build/bench/sonvara_dialog_bench" "$media"
echo
"$build/bench/sonvara_open_bench" "$media/open" 9
echo "after: $(uptime)"
