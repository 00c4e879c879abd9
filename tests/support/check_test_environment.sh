#!/usr/bin/env bash
# Every discovered test gets the whole environment its CMakeLists gives it. A
# list that lost its escaping shows in the generated scripts as ENVIRONMENT
# with one variable, the next variable left behind as a stray property name.
#
#   check_test_environment.sh <build dir>
set -euo pipefail

build=$1
scripts=$(find "$build" -name '*_tests.cmake')
if [ -z "$scripts" ]; then
  echo "check_test_environment: no discovered tests in $build" >&2
  exit 1
fi
stray=$(grep -ohE 'ENVIRONMENT \[==\[[^]]*\]==\] \[==\[[A-Za-z_][A-Za-z0-9_]*=' $scripts | sort -u || true)
if [ -n "$stray" ]; then
  echo "check_test_environment: variables cut off an ENVIRONMENT list:" >&2
  echo "$stray" >&2
  exit 1
fi
echo "check_test_environment: $(wc -l <<<"$scripts") discovered suites, every environment whole"
