#!/usr/bin/env bash
# Cross-builds everything but the Qt window for 64-bit Windows, runs the tests under Wine, then
# digirec.exe itself (scripts/test-windows-program.sh).
# Wine gets its own HOME and prefix inside the build folder, never the user's.
# DIGIREC_WINDOWS_ARCH=i686 builds for 32-bit Windows instead (run under 32-bit Wine);
# DIGIREC_WINDOWS_BUILD chooses the build folder (default build/windows, build/windows32);
# DIGIREC_WINDOWS_TESTS, a ctest -R pattern, runs only those tests; DIGIREC_WINDOWS_TARGETS
# builds only those targets; DIGIREC_WINDOWS_BUILD_ONLY=1 builds and runs nothing;
# DIGIREC_WINDOWS_BUILD_TYPE is the CMake build type (default RelWithDebInfo; ./test.sh builds
# Release, so that the tests run on what the zips ship).
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${DIGIREC_WINDOWS_ARCH:-x86_64}
default_build=build/windows
[ "$arch" = x86_64 ] || default_build=build/windows32
build=${DIGIREC_WINDOWS_BUILD:-$default_build}
tests=()
targets=()
[ -z "${DIGIREC_WINDOWS_TESTS:-}" ] || tests=(-R "$DIGIREC_WINDOWS_TESTS")
[ -z "${DIGIREC_WINDOWS_TARGETS:-}" ] || read -r -a targets <<<"--target $DIGIREC_WINDOWS_TARGETS"
launcher=()
command -v ccache >/dev/null &&
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# The toolchain alone chooses what a Windows build holds (no Qt window, no benchmarks), as it
# does for a user who configures with nothing else. Sources are compiled eight to a file
# (cmake/Batches.cmake), the layers' and the tests'.
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-w64-$arch.cmake" \
    -DCMAKE_BUILD_TYPE="${DIGIREC_WINDOWS_BUILD_TYPE:-RelWithDebInfo}" -DDIGIREC_WERROR=ON \
    -DDIGIREC_UNITY_TESTS=ON -DDIGIREC_UNITY_LAYERS=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
# Where Wine cannot run this build (32-bit Wine on a kernel without 32-bit programs).
[ -z "${DIGIREC_WINDOWS_BUILD_ONLY:-}" ] || exit 0

case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
export WINEPREFIX="$build/wine/prefix" HOME="$build/wine/home" WINEDEBUG=-all
# No crash dialog, no menu or .NET/HTML set-up: a crash must fail its test, not exit 0.
export WINEDLLOVERRIDES="winemenubuilder.exe,mscoree,mshtml,winedbg.exe=d"
mkdir -p "$WINEPREFIX" "$HOME"
# The Windows window's tests need an X display for Wine to draw on: a virtual one of its own
# unless one is there already.
xvfb=""
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
    : >"$build/xvfb-display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$build/xvfb-display" \
        >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$build/xvfb-display" ] && break; sleep 0.1; done
    export DISPLAY=":$(cat "$build/xvfb-display")"
fi
wineserver -p
trap 'wineserver -k 2>/dev/null || true; [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true' EXIT
wine wineboot >/dev/null 2>&1 || true
# Wine lets no window manager decorate its windows (none runs on the virtual display), which
# spares each window test a wait of seconds for one.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
# Wine's desktop process, started here rather than by the first test that opens a window: it
# would inherit that test's output pipe, and ctest would wait for the pipe to close, which it
# does only when the desktop goes after the last program that uses it, near the end of the run,
# holding one of ctest's slots all that time.
wine explorer.exe /desktop </dev/null >/dev/null 2>&1 &
# Now and then a test program under Wine ends at once with no output of its own, a start-up
# failure of Wine's rather than of the test: such a test gets one more try.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300 --repeat until-pass:2 \
    "${tests[@]}"
scripts/gtest-counts.sh "$build" >&2
# The program itself, as a user runs it; its log compared with the Linux build's when there is
# one (./test.sh builds it first).
linux_program=""
[ -x build/plain/digirec ] && linux_program="$PWD/build/plain/digirec"
scripts/test-windows-program.sh "$build" $linux_program
