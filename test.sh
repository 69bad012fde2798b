#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the plain build with warnings as
# errors, then the names and layout of the C++ files that changed (scripts/check-style.sh says
# which), the same tests under AddressSanitizer + UndefinedBehaviorSanitizer, the core
# (threads, device, capture) tests under ThreadSanitizer, the core built for 64-bit Windows and
# tested under Wine, the parts that differ in 32-bit Windows under 32-bit Wine, the Debian
# package and the Windows zips.
set -euo pipefail
cd "$(dirname "$0")"
# 32-bit Wine only where the kernel runs 32-bit programs (scripts/runs-32-bit.sh says why).
wine32=()
scripts/runs-32-bit.sh && wine32=(wine32:i386)
scripts/install-deps.sh g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64 wine \
    "${wine32[@]}" xvfb xxhash sigrok-cli lintian man-db clang-tidy clang-format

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
echo "== style" >&2
scripts/check-style.sh build/plain
run_suite asan -DDIGIREC_SANITIZE=address,undefined
# Qt itself is not built for ThreadSanitizer, so only the Qt-free core runs under it.
run_suite tsan -DDIGIREC_SANITIZE=thread -DDIGIREC_GUI=OFF

echo "== windows" >&2
scripts/test-windows.sh

# 32-bit Windows: what differs from the 64-bit build (loading the vendor library, with its
# __stdcall names and the other word size; the readouts' extended precision; the program).
echo "== windows32" >&2
if [ ${#wine32[@]} -eq 0 ]; then
    echo "note: this machine's kernel runs no 32-bit programs, so neither does 32-bit Wine:" \
        "the 32-bit Windows build is built, its tests are not run" >&2
    export DIGIREC_WINDOWS_BUILD_ONLY=1
fi
DIGIREC_WINDOWS_ARCH=i686 \
    DIGIREC_WINDOWS_TESTS='VendorLibrary|SharedLibrary|SimulatedLibrary|DeviceLibraryChoice|Readouts|NextThroughput|ProgramNeedsOnlyWindowsDlls' \
    DIGIREC_WINDOWS_TARGETS='core_tests form_tests digirec digirecw' scripts/test-windows.sh

echo "== package" >&2
scripts/test-package.sh
echo "== windows zips" >&2
scripts/make-windows-zips.sh
