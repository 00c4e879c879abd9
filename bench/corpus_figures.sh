#!/usr/bin/env bash
# Figures of a damaged-media corpus larger than the test's: files tried,
# opened, failed cleanly, crashes, hangs, the slowest command.
#   bench/corpus_figures.sh [scale] [parallel]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-rel
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target sonvara_corpus sonvara_corpus_runner
export SONVARA_AUDIO_SINK="fakesink sync=false"
export SONVARA_VIDEO_SINK="fakesink sync=false"
exec "$build/tests/reliability/sonvara_corpus" "$build/bench-corpus" "$@"
