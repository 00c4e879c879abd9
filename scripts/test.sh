#!/usr/bin/env bash
# Installs what is needed, checks the sources' formatting, builds, and runs every
# test: the Linux build (warnings as errors), the sanitizer build, the fuzzers for a bounded time, and the
# Windows build under Wine. Each stage starts with a line "== <stage>" and ends
# with its duration; a summary of every stage's time closes the run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

jobs=$(nproc)
summary=()

finish() {
  local status=$?
  if [ "${#summary[@]}" -gt 0 ]; then
    echo "== summary"
    printf '  %s\n' "${summary[@]}"
  fi
  exit "$status"
}
trap finish EXIT

run_stage() {  # run_stage <name> <command...>
  local name=$1 start=$SECONDS status=0
  shift
  echo "== $name"
  "$@" || status=$?
  local took=$((SECONDS - start))
  local line
  line=$(printf '%-11s %3d min %2d s  %s' "$name" $((took / 60)) $((took % 60)) \
    "$([ "$status" -eq 0 ] && echo passed || echo "FAILED (status $status)")")
  summary+=("$line")
  echo "== $name took $((took / 60)) min $((took % 60)) s"
  return "$status"
}

stage_script() {  # a stage's script must be there: a missing one is a failure, never a pass
  local script=$root/scripts/$1
  shift
  if [ ! -f "$script" ]; then
    echo "test: the stage's script $script is missing" >&2
    return 1
  fi
  SONVARA_LINUX_BUILD_DIR="$root/build" bash "$script" "$@"
}

linux_build() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONVARA_WERROR=ON >/dev/null &&
    cmake --build build -j"$jobs"
}

linux_tests() {
  ctest --test-dir build --output-on-failure -j"$jobs"
}

run_stage install bash scripts/install-deps.sh
run_stage format bash scripts/check-format.sh
run_stage build linux_build
run_stage tests linux_tests
run_stage sanitizers stage_script test-sanitizers.sh
run_stage fuzz stage_script test-fuzz.sh
run_stage windows stage_script test-windows.sh
