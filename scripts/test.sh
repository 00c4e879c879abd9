#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the Linux build (warnings
# as errors), the sanitizer build, the fuzzers for a bounded time, and the
# Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONVARA_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

for stage in test-sanitizers.sh test-fuzz.sh test-windows.sh; do
  if [ -x "scripts/$stage" ] || [ -f "scripts/$stage" ]; then
    echo "== $stage"
    SONVARA_LINUX_BUILD_DIR="$PWD/build" bash "scripts/$stage"
  fi
done
