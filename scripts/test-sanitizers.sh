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
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/ubsan.supp"

status=0
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 600 || status=$?

log="$build/Testing/Temporary/LastTest.log"
count() { grep -c -E "$1" "$log" 2>/dev/null || true; }
tests_run=$(grep -c -E '^[0-9]+/[0-9]+ Testing:' "$log" 2>/dev/null || true)
asan=$(count 'ERROR: AddressSanitizer')
lsan=$(count 'ERROR: LeakSanitizer')
ubsan=$(count 'runtime error:')
echo "sanitizers: tests run ${tests_run:-0}, AddressSanitizer ${asan:-0}, LeakSanitizer ${lsan:-0}, UndefinedBehaviorSanitizer ${ubsan:-0}, ctest status $status"

if [ "$status" -ne 0 ] || [ "${asan:-0}" -ne 0 ] || [ "${lsan:-0}" -ne 0 ] || [ "${ubsan:-0}" -ne 0 ]; then
  exit 1
fi
