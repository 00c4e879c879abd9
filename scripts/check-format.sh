#!/usr/bin/env bash
# Fails when the formatter would change a tracked C or C++ source: the house
# style is .clang-format's, applied by the tool, not by hand.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files '*.c' '*.cpp' '*.h')
clang-format --dry-run -Werror "${sources[@]}"
echo "format: ${#sources[@]} sources as .clang-format writes them"
