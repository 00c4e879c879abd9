#!/usr/bin/env bash
# Installs what is needed, builds the player (Release) into build-run/ and
# starts it on the file given, or, without one, on a short sample melody of our
# own making. Usage: scripts/run.sh [file]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-run"

bash "$root/scripts/install-deps.sh"

# The prefix is set when configuring: the desktop entry names the program by
# its full path there, as ~/.local/bin is not on every user's PATH.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSONVARA_BUILD_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX="$HOME/.local" >/dev/null
cmake --build "$build" -j"$(nproc)"

# "Open with Sonvara" in the file manager, for this user only.
cmake --install "$build" >/dev/null 2>&1 ||
  echo "run: the desktop entry could not be installed; the player runs all the same" >&2

if [ $# -eq 0 ]; then
  sample="$build/sample.mid"
  bash "$root/scripts/make-sample.sh" "$sample"
  set -- "$sample"
fi

# The file is named relative to where run.sh was started, so no cd here.
exec "$build/sonvara" "$@"
