# A fresh Debian 12 tree for the scripts that try the project as a new machine
# meets it (test-fresh.sh, test-package-fresh.sh); sourced, not run. The
# pristine tree (debootstrap minbase with git, ca-certificates and sudo) is made
# once and cached; every run works in a copy of it, with /proc, /sys, /dev and
# the given package cache mounted, all undone when the script exits.
#
#   SONVARA_FRESH_CACHE   where the tree is kept (default: /var/cache/sonvara-fresh)
#   SONVARA_FRESH_MIRROR  the Debian mirror (default: the one apt uses here,
#                         else http://deb.debian.org/debian)

fresh_cache=${SONVARA_FRESH_CACHE:-/var/cache/sonvara-fresh}
fresh_suite=bookworm
fresh_pristine=$fresh_cache/$fresh_suite
fresh_name=$(basename "$0" .sh)
readonly kFreshLogTailLines=40

if [ "$(id -u)" -ne 0 ]; then
  echo "$fresh_name: needs root (debootstrap, chroot and mounts)" >&2
  exit 2
fi

fresh_host_mirror() {
  # The first Debian main archive apt is pointed at here, in either source format.
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    sed -n -E 's,^(deb|URIs:)[[:space:]]+(\[[^]]*\][[:space:]]+)?(https?://[^[:space:]]+/debian)/?([[:space:]].*)?$,\3,p' "$file"
  done | head -n1
}

fresh_make_pristine_tree() {
  [ -f "$fresh_pristine/.complete" ] && return
  local mirror=${SONVARA_FRESH_MIRROR:-$(fresh_host_mirror)}
  mirror=${mirror:-http://deb.debian.org/debian}
  echo "$fresh_name: making the fresh $fresh_suite tree in $fresh_pristine from $mirror"
  rm -rf "$fresh_pristine"
  mkdir -p "$fresh_cache"
  debootstrap --variant=minbase --include=git,ca-certificates,sudo "$fresh_suite" "$fresh_pristine" "$mirror" \
    >"$fresh_cache/debootstrap.log" 2>&1 || {
    echo "$fresh_name: debootstrap failed; see $fresh_cache/debootstrap.log" >&2
    tail -n "$kFreshLogTailLines" "$fresh_cache/debootstrap.log" >&2
    exit 1
  }
  # The security and update suites, as a Debian install has them.
  cat >"$fresh_pristine/etc/apt/sources.list" <<SOURCES
deb $mirror $fresh_suite main
deb $mirror $fresh_suite-updates main
deb ${mirror%/debian}/debian-security $fresh_suite-security main
SOURCES
  rm -f "$fresh_pristine"/var/cache/apt/archives/*.deb
  touch "$fresh_pristine/.complete"
}

fresh_run_dir=""
fresh_mounted=()
fresh_cleanup() {
  local i
  for ((i = ${#fresh_mounted[@]} - 1; i >= 0; i--)); do
    umount -l "${fresh_mounted[$i]}" 2>/dev/null || true
  done
  # Only once nothing is mounted inside it any more.
  if [ -n "$fresh_run_dir" ] && ! grep -q " $fresh_run_dir/" /proc/mounts; then rm -rf "$fresh_run_dir"; fi
}

fresh_mount_into() {  # fresh_mount_into <target inside the tree> <mount arguments...>
  local target=$1
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  fresh_mounted+=("$target")
}

# fresh_tree_start <run name> <package cache>: sets fresh_tree to a copy of the
# pristine tree (what one run installs never reaches the next) and
# fresh_run_dir to the directory that holds it and the run's files.
fresh_tree_start() {
  local archives=$2
  trap fresh_cleanup EXIT
  fresh_make_pristine_tree
  mkdir -p "$archives/partial"
  fresh_run_dir=$(mktemp -d "$fresh_cache/$1.XXXXXX")
  fresh_tree=$fresh_run_dir/tree
  cp -a "$fresh_pristine" "$fresh_tree"
  rm -f "$fresh_tree/.complete"
  cp -L /etc/resolv.conf "$fresh_tree/etc/resolv.conf"
  fresh_mount_into "$fresh_tree/proc" -t proc proc
  fresh_mount_into "$fresh_tree/sys" -t sysfs sysfs
  fresh_mount_into "$fresh_tree/dev" --bind /dev
  fresh_mount_into "$fresh_tree/dev/pts" -t devpts -o newinstance,ptmxmode=0666 devpts
  fresh_mount_into "$fresh_tree/dev/shm" -t tmpfs -o mode=1777 tmpfs
  fresh_mount_into "$fresh_tree/var/cache/apt/archives" --bind "$archives"
}
