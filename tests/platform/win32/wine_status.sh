#!/usr/bin/env bash
# Runs a test program under Wine for CTest, which keeps no exit status: a run
# that fails ends its output with the status, so that scripts/test-windows.sh
# can tell a Wine process that crashed as it started from a test that failed.
status=0
wine "$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "wine_status: exit status $status" >&2
fi
exit "$status"
