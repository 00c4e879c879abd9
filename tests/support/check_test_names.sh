#!/usr/bin/env bash
# Every test that CTest lists in the build has a readable name that is the
# same in every run: no printed parameter object (bytes, heap addresses), no
# bare case number in place of a case's name.
#
#   check_test_names.sh <build dir>
set -euo pipefail

build=$1
names=$(ctest --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p')
if [ -z "$names" ]; then
  echo "check_test_names: ctest lists no test in $build" >&2
  exit 1
fi
bad=$(grep -E '#|GetParam|TypeParam|byte object|/[0-9]+$' <<<"$names" || true)
if [ -n "$bad" ]; then
  echo "check_test_names: names that are not readable or not stable:" >&2
  echo "$bad" >&2
  exit 1
fi
echo "check_test_names: $(wc -l <<<"$names") names, all readable"
