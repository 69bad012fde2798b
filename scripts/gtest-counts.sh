#!/usr/bin/env bash
# Usage: scripts/gtest-counts.sh BUILD
# Says how many GoogleTest tests the last ctest run in BUILD passed and skipped, and names the
# skipped ones. ctest counts suites, each a process that runs the suite's tests
# (cmake/GTestSuites.cmake); this counts the tests, from what each process said at its end.
set -euo pipefail
log=$1/Testing/Temporary/LastTest.log
[ -f "$log" ] || { echo "$1: no tests run yet"; exit 0; }
awk -v build="$1" '
    { sub(/\r$/, "") }
    /^\[  PASSED  \] [0-9]+ tests?\./ { passed += $4 }
    /^\[  SKIPPED \] [0-9]+ tests?,/ { skipped += $4 }
    # The list at the end of a process that skipped some: one name a line, without a time.
    /^\[  SKIPPED \] [^ ]+$/ { names[$4] = 1 }
    END {
        printf "%s: %d GoogleTest tests passed, %d skipped\n", build, passed, skipped
        for (name in names) print "  skipped: " name | "sort"
    }' "$log"
