#!/usr/bin/env bash
# Installs the Debian package in a fresh Debian 12 tree with nothing but its own
# dependencies (no recommended packages), then has the installed
# /usr/bin/sonvara play a wave and a MIDI file there with no display, its sound
# captured, and end it with SIGTERM. Needs root.
#
# The fresh tree is the one scripts/test-fresh.sh uses too (scripts/fresh-tree.sh:
# a debootstrap minbase tree, made once and cached); every run starts from a copy.
#
#   Usage: scripts/test-package-fresh.sh [sonvara_*.deb]
#          (default: the newest sonvara_*_amd64.deb beside the repository)
#   SONVARA_FRESH_CACHE, SONVARA_FRESH_MIRROR: as in scripts/fresh-tree.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=fresh-tree.sh
source "$root/scripts/fresh-tree.sh"
readonly kSuite=$fresh_suite
readonly kTailLines=30

deb=${1:-$(ls -t "$root"/../sonvara_*_amd64.deb 2>/dev/null | head -n1 || true)}
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
  echo "test-package-fresh: no package; build it with dpkg-buildpackage -us -uc -b, or name it" >&2
  exit 2
fi

fresh_tree_start package "$fresh_cache/package-archives"
run_dir=$fresh_run_dir
tree=$fresh_tree

# The media, made here: the sample melody and a second of a 440 Hz square wave
# (8 kHz, 8 bits, mono), as the tree has no tools to make them.
media=$tree/root/media
mkdir -p "$media"
bash "$root/scripts/make-sample.sh" "$media/melody.mid"
write_wav() {  # write_wav <file>: one second of a square wave
  local rate=8000 samples=8000 i
  le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"; }
  {
    printf 'RIFF'; le32 $((36 + samples)); printf 'WAVEfmt '; le32 16
    printf '\x01\x00\x01\x00'; le32 "$rate"; le32 "$rate"; printf '\x01\x00\x08\x00'
    printf 'data'; le32 "$samples"
    for ((i = 0; i < samples / 18; i++)); do printf '\xc0\xc0\xc0\xc0\xc0\xc0\xc0\xc0\xc0\x40\x40\x40\x40\x40\x40\x40\x40\x40'; done
    head -c $((samples % 18)) /dev/zero | tr '\0' '\200'
  } >"$1"
}
write_wav "$media/tone.wav"
cp "$deb" "$tree/root/"
deb_name=$(basename "$deb")

# Inside the tree: install the package alone, then play each file with the
# sound sent to a file, until sound has arrived that is not silence, and end
# the player with SIGTERM; its exit status must be 0.
cat >"$tree/root/play.sh" <<'EOF'
set -euo pipefail
readonly kSoundDeadlineS=30
readonly kExitDeadlineS=10
readonly kSoundBytes=16000  # half a second of 16-bit mono at 16 kHz

apt-get -qq update
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "./$1" >/root/apt.log 2>&1 ||
  { tail -n 20 /root/apt.log; exit 1; }
echo "installed: $(dpkg-query -W -f='${Package} ${Version}' sonvara), $(dpkg-query -W -f='${binary:Package}\n' | wc -l) packages in the tree"

loud_bytes() { tr -d '\000' <"$1" | wc -c; }

play() {  # play <file>
  local capture=/root/$(basename "$1").raw status=0 deadline
  : >"$capture"
  env -u DISPLAY -u WAYLAND_DISPLAY HOME=/root \
    SONVARA_AUDIO_SINK="audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=16000,channels=1 ! fdsink fd=3 sync=true" \
    /usr/bin/sonvara "$1" 3>>"$capture" 2>/root/player.log &
  local pid=$!
  deadline=$((SECONDS + kSoundDeadlineS))
  until [ "$(loud_bytes "$capture")" -ge "$kSoundBytes" ]; do
    if ! kill -0 "$pid" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
      echo "FAIL: $1: no sound within ${kSoundDeadlineS} s ($(stat -c %s "$capture") bytes captured)"
      cat /root/player.log
      kill -KILL "$pid" 2>/dev/null || true
      exit 1
    fi
    sleep 0.1
  done
  kill -TERM "$pid"
  deadline=$((SECONDS + kExitDeadlineS))
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "FAIL: $1: still running ${kExitDeadlineS} s after SIGTERM"
      kill -KILL "$pid"
      exit 1
    fi
    sleep 0.1
  done
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || { echo "FAIL: $1: exit status $status after SIGTERM"; cat /root/player.log; exit 1; }
  echo "played $1: $(stat -c %s "$capture") bytes of sound captured, $(loud_bytes "$capture") of them not silence; SIGTERM ended it with status 0"
}

play /root/media/tone.wav
play /root/media/melody.mid
EOF

echo "test-package-fresh: installing $deb_name in a fresh $kSuite tree"
log=$run_dir/run.log
status=0
env -i HOME=/root TERM=dumb PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
  chroot "$tree" /bin/bash -c "cd /root && bash play.sh '$deb_name'" >"$log" 2>&1 || status=$?
cp "$log" "$fresh_cache/package-last-run.log"
if [ "$status" -ne 0 ]; then
  echo "test-package-fresh: FAILED; its last lines:"
  tail -n "$kTailLines" "$log"
  exit 1
fi
cat "$log"
echo "test-package-fresh: PASSED: the package installs alone and plays in a fresh $kSuite tree"
