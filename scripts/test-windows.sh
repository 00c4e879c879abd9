#!/usr/bin/env bash
# Builds the 32-bit Windows program with MinGW and runs its tests under Wine,
# all inside one virtual X session with a window manager and a sound server
# whose null sink plays in real time. Idempotent; a second run reuses the
# build and the Wine prefix. Extra arguments go to ctest.
#
#   SONVARA_WIN32_BUILD_DIR  the cross build (default: build-win32)
#   SONVARA_LINUX_BUILD_DIR  a Linux build holding sonvara_make_test_media
#                            (default: the first build*/ that has it)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The display and window manager are those the end-to-end tests run on.
if [ "${SONVARA_WIN32_ON_DISPLAY:-}" != 1 ]; then
  SONVARA_WIN32_ON_DISPLAY=1 exec "$root/tests/e2e/with_display.sh" bash "${BASH_SOURCE[0]}" "$@"
fi
build=${SONVARA_WIN32_BUILD_DIR:-$root/build-win32}
session=$build/session
media=$build/media
mkdir -p "$build" "$session"

export WINEPREFIX=$build/wineprefix
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export XDG_RUNTIME_DIR=$session/runtime
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

started_pids=()
stop_session() {
  wineserver -k 2>/dev/null || true
  local i
  for ((i = ${#started_pids[@]} - 1; i >= 0; i--)); do
    kill "${started_pids[$i]}" 2>/dev/null || true
  done
  wait 2>/dev/null || true
}
trap stop_session EXIT

start_sound_server() {
  if ! command -v pulseaudio >/dev/null; then
    echo "test-windows: pulseaudio is missing; the end-to-end run will not check the sound"
    return
  fi
  # Its own server in the session's runtime directory, with a null sink that plays in real time.
  pulseaudio --daemonize=no --exit-idle-time=-1 --system=false -n \
    --load="module-native-protocol-unix" \
    --load="module-null-sink sink_name=sonvara_null" \
    --load="module-always-sink" >"$session/pulseaudio.log" 2>&1 &
  started_pids+=($!)
  local end=$((SECONDS + 10))
  until pactl info >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$end" ] || { echo "test-windows: the sound server did not start" >&2; exit 1; }
    sleep 0.1
  done
  pactl set-default-sink sonvara_null >/dev/null
}

prepare_wine() {
  # A wine command outside this display would leave the server unable to create windows.
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "test-windows: creating the Wine prefix"
  fi
  # The server changes into the prefix, which wine itself fills on first use.
  mkdir -p "$WINEPREFIX"
  wineserver -k 2>/dev/null || true
  wineserver -p
  wine wineboot -u >/dev/null 2>&1
  # Windows hide at once instead of waiting for the window manager.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
}

find_media_maker() {
  local relative=tests/support/sonvara_make_test_media
  if [ -n "${SONVARA_LINUX_BUILD_DIR:-}" ]; then
    [ -x "$SONVARA_LINUX_BUILD_DIR/$relative" ] && echo "$SONVARA_LINUX_BUILD_DIR/$relative"
    return
  fi
  local candidate
  for candidate in "$root"/build*/; do
    if [ -x "$candidate$relative" ]; then
      echo "$candidate$relative"
      return
    fi
  done
}

# The device contract needs the media; they are made again whenever the maker is newer.
make_media() {
  local maker
  maker=$(find_media_maker) || true
  if [ -z "$maker" ]; then
    echo "test-windows: no sonvara_make_test_media in ${SONVARA_LINUX_BUILD_DIR:-any build*/ of $root}; build the Linux tree first" >&2
    exit 1
  fi
  if [ -f "$media/manifest.txt" ] && [ "$media/manifest.txt" -nt "$maker" ]; then
    return
  fi
  rm -rf "$media"
  "$maker" "$media" >"$session/make-media.log"
}

configure_and_build() {
  local generator=()
  if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null; then
    generator=(-G Ninja)
  fi
  cmake -S "$root" -B "$build" "${generator[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DSONVARA_WERROR=ON \
    -DSONVARA_WINE="$root/tests/platform/win32/wine_status.sh" \
    -DSONVARA_WIN32_TEST_MEDIA_DIR="$media" >"$session/configure.log"
  cmake --build "$build" -j "$(nproc)"
}

start_sound_server
prepare_wine
make_media
configure_and_build

size=$(stat -c %s "$build/sonvara.exe")
echo "test-windows: sonvara.exe is $size bytes ($((size / 1024)) KiB)"

first_log=$build/session/first-attempt.log
# A failed test's output in CTest's log of the first attempt.
output_of() {  # output_of <test name>
  awk -v name="$1" '
    $0 ~ /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); current = ($0 == name) }
    current && /^<end of output>$/ { current = 0 }
    current && capture { print }
    current && /^Output:$/ { getline; capture = 1; next }
    !current { capture = 0 }' "$first_log"
}

# Now and then a Wine process crashes as it starts or as it ends, whatever it
# runs (a program that is done within milliseconds ends while Wine still sets
# up its sound driver): either nothing of the test is in its output
# (GoogleTest's banner is its first line) or GoogleTest passed every case
# before the crash; and the status is none a test gives (GoogleTest's failure
# is 1). Only such a test runs once more, and the second run must pass and
# end cleanly; any other failure counts at once.
wine_crash_of() {  # wine_crash_of <test name>: prints "start" or "end", fails otherwise
  local output status
  output=$(output_of "$1")
  status=$(printf '%s\n' "$output" | sed -n 's/^wine_status: exit status //p' | tail -n1)
  [ -n "$status" ] && [ "$status" != 1 ] || return 1
  # Here-strings, not pipes: grep -q leaves at its first match, and with
  # pipefail the writer's broken pipe would read as no match.
  if ! grep -q -E '^(Running main\(\) from|\[==========\] Running)' <<<"$output"; then
    echo start
  elif grep -q -E '^\[  PASSED  \]' <<<"$output" &&
    ! grep -q -E '^\[  FAILED  \]' <<<"$output"; then
    echo end
  else
    return 1
  fi
}

regex_of() { printf '^%s$' "$(printf '%s' "$1" | sed 's/[][\\.^$*+?(){}|]/\\&/g')"; }

failed_list=$build/Testing/Temporary/LastTestsFailed.log
rm -f "$failed_list"
status=0
# The test of the names runs a ctest of its own in this build, which writes a
# new LastTest.log under the running one: it runs alone, after the log is read.
kOwnCtestTest='^test_names_are_readable$'
ctest --test-dir "$build" --output-on-failure -j 1 -E "$kOwnCtestTest" "$@" || status=$?
retried=()
if [ "$status" -ne 0 ] && [ -f "$failed_list" ]; then
  cp "$build/Testing/Temporary/LastTest.log" "$first_log"
  mapfile -t failed < <(sed 's/^[0-9]*://' "$failed_list")
  status=0
  for name in "${failed[@]}"; do
    if ! when=$(wine_crash_of "$name"); then
      status=1
      continue
    fi
    echo "test-windows: $name crashed as Wine ${when}ed it; running it once more"
    retried+=("$name (crashed at its $when)")
    ctest --test-dir "$build" --output-on-failure -j 1 -R "$(regex_of "$name")" || status=1
  done
fi
ctest --test-dir "$build" --output-on-failure -R "$kOwnCtestTest" "$@" || status=1
if [ "${#retried[@]}" -eq 0 ]; then
  echo "test-windows: retried tests: none"
else
  echo "test-windows: retried tests (${#retried[@]}), each after a crash of Wine's around a test that passed or never ran:"
  printf '  %s\n' "${retried[@]}"
fi
exit "$status"
