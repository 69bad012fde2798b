#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the plain build with warnings as
# errors, the same tests under AddressSanitizer + UndefinedBehaviorSanitizer, the core
# (threads, device, capture) tests under ThreadSanitizer, and the core built for Windows and
# tested under Wine.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine64 wine xvfb xxhash sigrok-cli

jobs=$(nproc)
run_suite() {  # name, cmake options..., then -- ctest options
    local name=$1; shift
    local cmake_args=() ctest_args=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do cmake_args+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    ctest_args=("$@")
    echo "== $name" >&2
    cmake -S . -B "build/$name" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDIGIREC_WERROR=ON \
        -DDIGIREC_BENCH=OFF "${cmake_args[@]}" >/dev/null
    cmake --build "build/$name" -j "$jobs"
    ctest --test-dir "build/$name" --output-on-failure -j "$jobs" --timeout 600 "${ctest_args[@]}"
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

run_suite plain
run_suite asan -DDIGIREC_SANITIZE=address,undefined
# Qt itself is not built for ThreadSanitizer, so only the Qt-free core runs under it.
run_suite tsan -DDIGIREC_SANITIZE=thread -DDIGIREC_GUI=OFF

echo "== windows" >&2
scripts/test-windows.sh
