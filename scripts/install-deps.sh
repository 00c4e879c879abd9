#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Sonvara needs.
# The one list of packages; packages already present are skipped. It never
# removes a package: where one it needs conflicts with an installed one, apt
# stops and names them.
set -euo pipefail

# libfluidsynth-dev takes either JACK's development files; apt's first choice,
# JACK 1's, would replace JACK 2's library (Debian's default) and everything
# that needs it. The one that matches the installed library is asked for.
jack_development_package() {
  if dpkg-query -W -f='${Status}' libjack0 2>/dev/null | grep -q "install ok installed"; then
    echo libjack-dev
  else
    echo libjack-jackd2-dev
  fi
}

PACKAGES=(
  # build
  cmake g++ make pkg-config git python3
  # the house style's formatter, checked by the test command
  clang-format
  qt6-base-dev libfontconfig-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libfluidsynth-dev "$(jack_development_package)"
  libgtest-dev libgmock-dev libx11-dev libxcb1-dev
  # the themed icons, rendered from res/sonvara.svg
  librsvg2-bin
  # media at run time: every file kind, MIDI through fluidsynth and a small General MIDI soundfont
  libfluidsynth3
  gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-plugins-bad gstreamer1.0-libav gstreamer1.0-x
  gstreamer1.0-alsa gstreamer1.0-pulseaudio
  # libmpeg2 for MPEG-1/2 video, so that those never load FFmpeg; and x264enc,
  # for the tests' H.264 video in MP4
  gstreamer1.0-plugins-ugly
  timgm6mb-soundfont
  # real General MIDI tunes made elsewhere, for the MIDI corpus test
  openttd-openmsx
  # the Windows-metric dialog font, a scalable face of its proportions for
  # scaled displays, and a common fallback
  fonts-wine fonts-liberation2 fonts-dejavu-core
  # end-to-end runs in a real window
  xvfb xauth openbox xdotool x11-utils imagemagick desktop-file-utils wmctrl
  gstreamer1.0-plugins-base-apps
  # the stacks of a player that shows no window, for the failed case's artefacts
  gdb
  # the screen reader's view, through the accessibility bus in a D-Bus session
  python3-pyatspi at-spi2-core dbus
  # a real client of the desktop's media controls, for the end-to-end runs
  playerctl
  # the installed desktop entry, metadata and MIME list
  appstream libglib2.0-bin shared-mime-info
  # Windows build, tested under Wine (i386 architecture)
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386
  pulseaudio
  # fuzzing and sanitizers
  clang libclang-rt-14-dev
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  NEED_UPDATE=1
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
# Quiet unless it fails: then its own words name what it would have removed.
if ! log=$(DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends --no-remove "${missing[@]}" 2>&1); then
  echo "$log" >&2
  echo "install-deps: apt-get install failed, and removed nothing" >&2
  exit 1
fi
