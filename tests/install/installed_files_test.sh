#!/usr/bin/env bash
# Installs the build into a staging directory and checks what a desktop reads
# there: the desktop entry, the themed icons, the AppStream metadata and the
# manual page, each listed in the install manifest, plus the entry's MIME list
# against the media the device contract plays.
# Last, an entry configured for a prefix with a blank and an apostrophe must
# still launch the program there, with PATH not holding it.
# Usage: installed_files_test.sh <build dir> <source dir> <test media dir>
set -uo pipefail

readonly kIconSizesPx=(16 24 32 48 64 128 256)
readonly kAppId=org.sonvara.sonvara
readonly kLaunchDeadlineS=20

build=$1
source=$2
media=$3
stage=$(mktemp -d)
launched=""
cleanup() {
  if [ -n "$launched" ]; then kill -TERM "$launched" 2>/dev/null || true; fi
  rm -rf "$stage"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
if ! DESTDIR="$stage" cmake --install "$build" >"$stage.log" 2>&1; then
  cat "$stage.log"
  rm -f "$stage.log"
  fail "cmake --install"
  exit 1
fi
rm -f "$stage.log"
root=$stage$prefix
manifest=$build/install_manifest.txt

expect_installed() {  # expect_installed <path below the prefix>
  [ -f "$root/$1" ] || fail "$1 is not installed"
  grep -qxF "$prefix/$1" "$manifest" || fail "$1 is missing from install_manifest.txt"
}

entry=share/applications/sonvara.desktop
metainfo=share/metainfo/$kAppId.metainfo.xml
expect_installed "$entry"
expect_installed "$metainfo"
expect_installed share/man/man1/sonvara.1
expect_installed share/icons/hicolor/scalable/apps/sonvara.svg

# The desktop entry.
desktop-file-validate "$root/$entry" || fail "desktop-file-validate $entry"
value() { sed -n "s/^$1=//p" "$root/$entry"; }
exec_line=$(value Exec)
program=${exec_line% %f}
program=${program#\"}
program=${program%\"}
[ "$program" = "$prefix/bin/sonvara" ] ||
  fail "Exec names '$program', not the installed program $prefix/bin/sonvara (its directory need not be on PATH)"
[ -x "$stage$program" ] || fail "Exec's program $program is not an installed executable"
[[ "$exec_line" == *" %f" ]] || fail "Exec does not pass one file: '$exec_line'"
[ "$(value Icon)" = sonvara ] || fail "Icon is '$(value Icon)', not the themed name sonvara"

# The icons: a PNG of its own size at every size, width and height from the header.
for size in "${kIconSizesPx[@]}"; do
  png=share/icons/hicolor/${size}x${size}/apps/sonvara.png
  expect_installed "$png"
  [ -f "$root/$png" ] || continue
  read -r width height < <(od -An -tu1 -j16 -N8 "$root/$png" |
    awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8}')
  [ "$(head -c8 "$root/$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
  [ "$width $height" = "$size $size" ] || fail "$png is ${width}x$height"
done

# The resource script's 16-colour icon is drawn from the same shapes as the PNGs.
python3 "$source/tools/make_icon.py" "$source/res/sonvara.svg" "$stage/drawn.ico" &&
  cmp -s "$stage/drawn.ico" "$source/res/sonvara.ico" ||
  fail "res/sonvara.ico is not what tools/make_icon.py draws from res/sonvara.svg: run it"

# The AppStream metadata.
appstreamcli validate --pedantic --no-net "$root/$metainfo" || fail "appstreamcli validate $metainfo"
grep -q "<launchable type=\"desktop-id\">sonvara.desktop</launchable>" "$root/$metainfo" ||
  fail "$metainfo does not launch sonvara.desktop"

# The MIME list: every kind the contract plays is offered, and nothing else.
canonical() {  # the type an alias stands for, as shared-mime-info resolves it
  awk -v type="$1" '$1 == type { print $2; found = 1 } END { if (!found) print type }' /usr/share/mime/aliases
}
IFS=';' read -r -a listed <<<"$(value MimeType)"
played=()
while read -r kind file _; do
  type=$(gio info -a standard::content-type "$media/$file" | sed -n 's/^ *standard::content-type: //p')
  played+=("$type")
  found=0
  for offered in "${listed[@]}"; do
    [ "$(canonical "$offered")" = "$type" ] && found=1
  done
  [ "$found" -eq 1 ] || fail "the contract's $kind file is $type, which MimeType does not list"
done <"$media/manifest.txt"
[ "${#played[@]}" -gt 0 ] || fail "no media in $media/manifest.txt"
for offered in "${listed[@]}"; do
  type=$(canonical "$offered")
  # A here-string, not a pipe: grep -q leaves at its first match, and with
  # pipefail the writer's broken pipe would fail a type that is there.
  grep -qxF "$type" <<<"$(printf '%s\n' "${played[@]}")" ||
    fail "MimeType lists $offered ($type), a kind the device contract does not play (it plays: ${played[*]})"
done

# An entry for an awkward prefix launches the program installed there.
odd_prefix="$stage/Tom's music"
odd_build=$stage/odd-build
if cmake -S "$source" -B "$odd_build" -DSONVARA_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX="$odd_prefix" \
  >"$stage/odd-configure.log" 2>&1; then
  desktop-file-validate "$odd_build/sonvara.desktop" || fail "desktop-file-validate on the entry for '$odd_prefix'"
  install -D "$build/sonvara" "$odd_prefix/bin/sonvara"
  (cd "$stage" && env -u DISPLAY -u WAYLAND_DISPLAY PATH=/usr/bin:/bin \
    SONVARA_AUDIO_SINK="fakesink sync=true" gio launch "$odd_build/sonvara.desktop" "$media/tone.wav") ||
    fail "gio launch of the entry for '$odd_prefix'"
  # The launched player is found by its executable, which only it has.
  deadline=$((SECONDS + kLaunchDeadlineS))
  while [ -z "$launched" ] && [ "$SECONDS" -lt "$deadline" ]; do
    for exe in /proc/[0-9]*/exe; do
      if [ "$(readlink "$exe" 2>/dev/null)" = "$odd_prefix/bin/sonvara" ]; then
        launched=${exe#/proc/}
        launched=${launched%/exe}
      fi
    done
    [ -n "$launched" ] || sleep 0.1
  done
  if [ -n "$launched" ]; then
    tr '\0' '\n' <"/proc/$launched/cmdline" | sed -n 2p | grep -qxF "$media/tone.wav" ||
      fail "the entry for '$odd_prefix' did not pass the file: $(tr '\0' ' ' <"/proc/$launched/cmdline")"
  else
    fail "the entry for '$odd_prefix' started no $odd_prefix/bin/sonvara within ${kLaunchDeadlineS} s"
  fi
else
  cat "$stage/odd-configure.log"
  fail "configuring for the prefix '$odd_prefix'"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "the installed files check out under $prefix"
