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
branch=${SONVARA_FRESH_BRANCH:-main}
# shellcheck source=fresh-tree.sh
source "$root/scripts/fresh-tree.sh"
cache=$fresh_cache
archives=$cache/archives
readonly kSuite=$fresh_suite
readonly kTailLines=40

fresh_tree_start run "$archives"
run_dir=$fresh_run_dir
tree=$fresh_tree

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
  last=$(grep -E '^== [a-z]+$' "$log" | grep -v -x '== summary' | tail -n1 | sed 's/^== //')
  case "$last" in
    install) echo "install" ;;
    format) echo "format" ;;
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
