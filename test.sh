#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the plain build with warnings as
# errors, then the names and layout of the C++ files that changed (scripts/check-style.sh says
# which), the same tests under AddressSanitizer + UndefinedBehaviorSanitizer, the Qt-free parts
# under ThreadSanitizer, the core built for 64-bit Windows and tested under Wine, the parts that
# differ in 32-bit Windows under 32-bit Wine, the Debian package, the Windows zips and the
# Windows installers; and the Python reader (python/) with pytest, against captures the plain
# build's program makes.
# Usage: ./test.sh [STAGE...]  (default: all of them, in this order)
#   plain style asan tsan windows windows32 package zips installers python
# Each stage says how long it took, and the last line sums them up.
#
# Each source is compiled once where once serves: the plain build is the package's build (its
# flags and build type) with the tests added, and the package is made from it; the Windows
# builds are the zips' Release builds with the tests added, and the zips are made from them.
# Everything is compiled through ccache, whose cache (in its default place) outlives the
# clone: a second run, or a clone in another folder, compiles only what changed.
set -euo pipefail
cd "$(dirname "$0")"
all_stages=(plain style asan tsan windows windows32 package zips installers python)
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=("${all_stages[@]}")
for stage in "${stages[@]}"; do
    [[ " ${all_stages[*]} " == *" $stage "* ]] ||
        { echo "test.sh: no stage \"$stage\"; the stages: ${all_stages[*]}" >&2; exit 2; }
done

# 32-bit Wine only where the kernel runs 32-bit programs (scripts/runs-32-bit.sh says why).
wine32=()
scripts/runs-32-bit.sh && wine32=(wine32:i386)
scripts/install-deps.sh ccache g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64 wine \
    "${wine32[@]}" xvfb xxhash sigrok-cli lintian man-db clang-tidy clang-format wixl msitools

# ccache: paths below the clone are hashed relative to it, and -g's working directory not at
# all, so that a clone in another folder finds what this one compiled.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# This run's own hits and misses, whoever else shares the cache.
export CCACHE_STATSLOG=$PWD/build/ccache-stats.log
mkdir -p build
: >"$CCACHE_STATSLOG"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
jobs=$(nproc)

# The plain build: the package's (scripts/make-package.sh), with the tests and -Werror.
# Sources are compiled eight to a file (cmake/Batches.cmake): the tests' in every build, the
# layers' in every build but this one, whose layers are the package's and the style check's.
# Most of a source's compile time is the headers it shares with the others; the style check
# still compiles each changed source alone. The test programs leave out the package's debug
# information (-g0 on their own sources: a third of their compile time).
export DIGIREC_PACKAGE_CMAKE_OPTIONS="-DDIGIREC_TESTS=ON -DDIGIREC_WERROR=ON \
    -DDIGIREC_UNITY_TESTS=ON -DDIGIREC_TEST_DEBUG_INFO=OFF ${launcher[*]}"
export DIGIREC_PACKAGE_BUILD=build/plain
build_plain() { scripts/make-package.sh build/plain >/dev/null; }

# The Windows builds: Release, as the zips ship them.
export DIGIREC_WINDOWS_BUILD_TYPE=Release
export DIGIREC_ZIP_BUILD_WIN64=build/windows DIGIREC_ZIP_BUILD_WIN32=build/windows32
# 32-bit Windows: what differs from the 64-bit build (loading the vendor library, with its
# __stdcall names and the other word size; the readouts' extended precision; the program and
# its large address space).
windows32() {
    DIGIREC_WINDOWS_ARCH=i686 \
        DIGIREC_WINDOWS_TESTS='VendorLibrary|SharedLibrary|SimulatedLibrary|DeviceLibraryChoice|Readouts|NextThroughput|ProgramNeedsOnlyWindowsDlls|ProgramIsLargeAddressAware' \
        DIGIREC_WINDOWS_TARGETS='core_tests form_tests digirec digirecw simulated_library' \
        scripts/test-windows.sh
}

# The programs of both Windows builds, whether or not their stages ran: what the zips and the
# installers ship.
windows_programs() {
    DIGIREC_WINDOWS_BUILD_ONLY=1 DIGIREC_WINDOWS_TARGETS='digirec digirecw simulated_library' \
        scripts/test-windows.sh
    DIGIREC_WINDOWS_BUILD_ONLY=1 DIGIREC_WINDOWS_TARGETS='digirec digirecw simulated_library' \
        DIGIREC_WINDOWS_ARCH=i686 scripts/test-windows.sh
}

ctest_suite() {  # build folder, ctest options...
    local build=$1; shift
    ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600 "$@"
    scripts/gtest-counts.sh "$build" >&2
}
sanitized_suite() {  # name, cmake options...
    local build=build/$1; shift
    # -O1 and line tables only (-g1): what the sanitizers need for their checks and their
    # reports' stacks, and a third of the compile time of -O2 -g, which made these two builds
    # the longest part of a run on a machine without a cache.
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DDIGIREC_WERROR=ON \
        -DDIGIREC_BENCH=OFF -DDIGIREC_UNITY_TESTS=ON -DDIGIREC_UNITY_LAYERS=ON "${launcher[@]}" \
        "$@" >/dev/null
    cmake --build "$build" -j "$jobs"
    ctest_suite "$build"
}

run_stage() {
    case $1 in
        plain) build_plain && ctest_suite build/plain ;;
        style) [ -f build/plain/compile_commands.json ] || build_plain
               scripts/check-style.sh build/plain ;;
        asan) sanitized_suite asan -DDIGIREC_SANITIZE=address,undefined ;;
        # Qt itself is not built for ThreadSanitizer, so only the Qt-free parts run under it.
        tsan) sanitized_suite tsan -DDIGIREC_SANITIZE=thread -DDIGIREC_GUI=OFF ;;
        windows) scripts/test-windows.sh ;;
        windows32)
            if [ ${#wine32[@]} -eq 0 ]; then
                echo "note: this machine's kernel runs no 32-bit programs, so neither does" \
                    "32-bit Wine: the 32-bit Windows build is built and its files checked, its" \
                    "tests are not run" >&2
                DIGIREC_WINDOWS_BUILD_ONLY=1 windows32
                # What needs no Wine: the programs' headers and imports.
                cmake --build build/windows32 --target check_program_contents
            else
                windows32
            fi ;;
        package) scripts/test-package.sh ;;
        zips) windows_programs && scripts/make-windows-zips.sh ;;
        installers) windows_programs && scripts/make-windows-installers.sh ;;
        python)
            # Debian's Python, which finds Debian's numpy and zstandard (another python3 may
            # come first on the PATH).
            scripts/install-deps.sh python3-numpy python3-zstandard python3-pytest
            [ -f build/plain/build.ninja ] || build_plain
            cmake --build build/plain -j "$jobs" --target digirec
            DIGIREC_PROGRAM=build/plain/digirec /usr/bin/python3 -m pytest -q -p no:cacheprovider \
                python/tests ;;
    esac
}

duration() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }
summary=()
current=""
started=$SECONDS
report() {
    local status=$?
    [ -z "$current" ] || summary+=("$current FAILED after $(duration $((SECONDS - stage_start)))")
    local IFS=,
    echo "test.sh: ${summary[*]:-nothing run}; total $(duration $((SECONDS - started))); $(
        ccache --show-log-stats 2>/dev/null |
            awk '/^ *Hits:/ { print "ccache hits", $2, "of", $4; found = 1; exit }
                 END { if (!found) print "nothing compiled" }')" | sed 's/,/, /g' >&2
    [ $status -eq 0 ] && [ -z "$current" ] && echo "test.sh: all passed" >&2
    return $status
}
trap report EXIT
for stage in "${stages[@]}"; do
    current=$stage
    stage_start=$SECONDS
    echo "== $stage" >&2
    run_stage "$stage"
    echo "== $stage: passed in $(duration $((SECONDS - stage_start)))" >&2
    summary+=("$stage $(duration $((SECONDS - stage_start)))")
    current=""
done
