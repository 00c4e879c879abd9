#!/usr/bin/env bash
# Every file the build writes is written by one rule. A generated source that
# two targets' rules write is written twice at once by a parallel build, and
# the object compiled meanwhile may come out empty (a player without its
# resources). Ninja refuses two rules for one output itself; the Makefile
# generator gives each target its own copy, which this finds.
#
#   check_generated_files.sh <build dir>
set -euo pipefail

build=$1
if [ -f "$build/build.ninja" ]; then
  echo "check_generated_files: a Ninja build, which has one rule per output by construction"
  exit 0
fi
if [ ! -f "$build/CMakeFiles/Makefile2" ]; then
  echo "check_generated_files: no build system found in $build" >&2
  exit 1
fi
# The targets the build has now; a target dropped since an earlier configure
# leaves its makefile behind.
mapfile -t makefiles < <(sed -n 's|^\([^ #]*\.dir\)/all:.*|'"$build"'/\1/build.make|p' "$build/CMakeFiles/Makefile2" | sort -u)

# Each file's targets that have a recipe, once per file: a target's lines of
# prerequisites come first, then its recipe, indented by a tab.
written=$(for makefile in "${makefiles[@]}"; do
  awk -v file="$makefile" '
    /^\t/ { if (target != "" && !(target in seen)) { seen[target] = 1; print target "\t" file } next }
    /^[^#\t ][^=]*[^ ]:( |$)/ { sub(/:( .*)?$/, ""); target = $0; next }
    { target = "" }
  ' "$makefile"
done)
rules=$(cut -f1 <<<"$written" | wc -l)
twice=$(cut -f1 <<<"$written" | sort | uniq -d)
if [ -n "$twice" ]; then
  echo "check_generated_files: written by more than one target's rule:" >&2
  while read -r output; do
    echo "  $output, in:" >&2
    awk -F'\t' -v output="$output" '$1 == output { print "    " $2 }' <<<"$written" >&2
  done <<<"$twice"
  exit 1
fi
echo "check_generated_files: $rules rules in ${#makefiles[@]} makefiles, each output written by one"
