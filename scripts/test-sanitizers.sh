#!/usr/bin/env bash
# Builds the whole Linux test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan and runs it. Leak checking is on;
# tests/lsan.supp names the few leaks inside the toolkits that are not ours.
# Zero findings is the bar: any sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=build-asan
jobs=$(nproc)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONVARA_SANITIZE=ON -DSONVARA_WERROR=ON >/dev/null
cmake --build "$build" -j"$jobs"

# The toolkits are built without frame pointers: only the slow unwinder gives
# the stack of an allocation, which the suppressions are matched against; ten
# frames reach every entry and keep the slow unwinder affordable.
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=10:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
# Some cases run a child as an unprivileged user, whose sanitizers read the
# suppressions at its exit: they are read from a copy every user reaches, as
# the checkout may lie where only root does (/root on a fresh machine).
suppressions=$(mktemp -d)
trap 'rm -rf "$suppressions"' EXIT
cp tests/lsan.supp tests/ubsan.supp "$suppressions/"
chmod 755 "$suppressions"
chmod 644 "$suppressions"/*.supp
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$suppressions/ubsan.supp"

# Every case's output in a report of this run's own: a case that runs CTest
# itself (to list the tests) rewrites CTest's LastTest.log.
report=$root/$build/sanitizers-report.xml
rm -f "$report"
status=0
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 600 --output-junit "$report" || status=$?

if [ ! -f "$report" ]; then
  echo "sanitizers: CTest wrote no report at $report" >&2
  exit 1
fi
count() { grep -a -c -E "$1" "$report" || true; }
tests_run=$(count '<testcase ')
asan=$(count 'ERROR: AddressSanitizer')
lsan=$(count 'ERROR: LeakSanitizer')
ubsan=$(count 'runtime error:')
echo "sanitizers: tests run ${tests_run:-0}, AddressSanitizer ${asan:-0}, LeakSanitizer ${lsan:-0}, UndefinedBehaviorSanitizer ${ubsan:-0}, ctest status $status"

if [ "$status" -ne 0 ] || [ "${asan:-0}" -ne 0 ] || [ "${lsan:-0}" -ne 0 ] || [ "${ubsan:-0}" -ne 0 ]; then
  exit 1
fi
