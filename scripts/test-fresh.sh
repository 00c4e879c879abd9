#!/usr/bin/env bash
# Runs the README's test command as a new contributor meets it: on a fresh
# Debian 12 tree (debootstrap minbase with git, ca-certificates and sudo, made
# once and cached), into which the committed main branch is cloned, as root.
# Every run starts from the pristine cached tree; the downloaded packages are
# kept beside it so that a second run does not fetch them again. It prints the
# stage that failed and the last lines of its output. Needs root.
#
#   SONVARA_FRESH_CACHE   where the tree and the packages are kept
#                         (default: /var/cache/sonvara-fresh)
#   SONVARA_FRESH_MIRROR  the Debian mirror (default: the one apt uses here,
#                         else http://deb.debian.org/debian)
#   SONVARA_FRESH_BRANCH  the branch to clone (default: main)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${SONVARA_FRESH_CACHE:-/var/cache/sonvara-fresh}
branch=${SONVARA_FRESH_BRANCH:-main}
pristine=$cache/bookworm
archives=$cache/archives
readonly kSuite=bookworm
readonly kTailLines=40

if [ "$(id -u)" -ne 0 ]; then
  echo "test-fresh: needs root (debootstrap, chroot and mounts)" >&2
  exit 2
fi

host_mirror() {
  # The first Debian main archive apt is pointed at here, in either source format.
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    sed -n -E 's,^(deb|URIs:)[[:space:]]+(\[[^]]*\][[:space:]]+)?(https?://[^[:space:]]+/debian)/?([[:space:]].*)?$,\3,p' "$file"
  done | head -n1
}
mirror=${SONVARA_FRESH_MIRROR:-$(host_mirror)}
mirror=${mirror:-http://deb.debian.org/debian}

make_pristine_tree() {
  [ -f "$pristine/.complete" ] && return
  echo "test-fresh: making the fresh $kSuite tree in $pristine from $mirror"
  rm -rf "$pristine"
  mkdir -p "$cache"
  debootstrap --variant=minbase --include=git,ca-certificates,sudo "$kSuite" "$pristine" "$mirror" \
    >"$cache/debootstrap.log" 2>&1 || {
    echo "test-fresh: debootstrap failed; see $cache/debootstrap.log" >&2
    tail -n "$kTailLines" "$cache/debootstrap.log" >&2
    exit 1
  }
  # The security and update suites, as a Debian install has them.
  cat >"$pristine/etc/apt/sources.list" <<EOF
deb $mirror $kSuite main
deb $mirror $kSuite-updates main
deb ${mirror%/debian}/debian-security $kSuite-security main
EOF
  rm -f "$pristine"/var/cache/apt/archives/*.deb
  touch "$pristine/.complete"
}

run_dir=""
mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -l "${mounted[$i]}" 2>/dev/null || true
  done
  if [ -n "$run_dir" ]; then
    # Only once nothing is mounted inside it any more.
    if ! grep -q " $run_dir/" /proc/mounts; then rm -rf "$run_dir"; fi
  fi
}
trap cleanup EXIT

mount_into() {  # mount_into <target inside the tree> <mount arguments...>
  local target=$1
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  mounted+=("$target")
}

make_pristine_tree
mkdir -p "$archives/partial"

run_dir=$(mktemp -d "$cache/run.XXXXXX")
tree=$run_dir/tree
# A copy of the pristine tree: what one run installs never reaches the next.
cp -a "$pristine" "$tree"
rm -f "$tree/.complete"
cp -L /etc/resolv.conf "$tree/etc/resolv.conf"

mount_into "$tree/proc" -t proc proc
mount_into "$tree/sys" -t sysfs sysfs
mount_into "$tree/dev" --bind /dev
mount_into "$tree/dev/pts" -t devpts -o newinstance,ptmxmode=0666 devpts
mount_into "$tree/dev/shm" -t tmpfs -o mode=1777 tmpfs
mount_into "$tree/var/cache/apt/archives" --bind "$archives"

git clone --quiet --branch "$branch" --single-branch "$(git -C "$root" rev-parse --path-format=absolute --git-common-dir)" \
  "$tree/root/sonvara"
commit=$(git -C "$tree/root/sonvara" log -1 --format='%h %s')
echo "test-fresh: running bash .ci/run on $branch ($commit) in a fresh $kSuite tree"

log=$run_dir/run.log
start=$SECONDS
status=0
# The environment a root login on the new machine would have.
env -i HOME=/root TERM="${TERM:-dumb}" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
  chroot "$tree" /bin/bash -c 'cd /root/sonvara && bash .ci/run' >"$log" 2>&1 || status=$?
elapsed=$((SECONDS - start))
cp "$log" "$cache/last-run.log"

# The stage markers scripts/test.sh prints; the last one reached is the one that failed.
stage_of_failure() {
  local last
  last=$(grep -E '^== ' "$log" | tail -n1 | sed 's/^== //; s/ .*//')
  case "$last" in
    install) echo "install" ;;
    build) echo "Linux build" ;;
    tests) echo "Linux tests" ;;
    sanitizers) echo "sanitizers" ;;
    fuzz) echo "fuzz" ;;
    windows) echo "Windows" ;;
    *) echo "before any stage (${last:-no stage marker})" ;;
  esac
}

echo "test-fresh: the whole run took $((elapsed / 60)) min $((elapsed % 60)) s; log in $cache/last-run.log"
if [ "$status" -ne 0 ]; then
  echo "test-fresh: FAILED in stage: $(stage_of_failure) (status $status); its last lines:"
  tail -n "$kTailLines" "$log"
  exit 1
fi
tail -n 12 "$log"
echo "test-fresh: PASSED: every stage is green on a fresh $kSuite tree"
