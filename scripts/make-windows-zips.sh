#!/usr/bin/env bash
# Makes the Windows downloads digirec-VERSION-win64.zip and digirec-VERSION-win32.zip in
# build/zips: Release builds, stripped, each with digirec.exe, digirecw.exe, README.txt and the
# simulated VELMOR.dll in the folder "simulated". Then unpacks each and runs digirec.exe from
# it under Wine with the simulated library copied beside it (the 32-bit one under 32-bit Wine).
# Usage: scripts/make-windows-zips.sh [--no-check]
# DIGIREC_ZIP_BUILD_WIN64 and DIGIREC_ZIP_BUILD_WIN32 name Release builds made already (as
# ./test.sh's Windows builds are) to take the programs from instead of configuring new ones.
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(digirec VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
out="$PWD/build/zips"
mkdir -p "$out"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

for flavour in win64:x86_64:32 win32:i686:64; do
    IFS=: read -r name triple other <<<"$flavour"
    bits=${name#win}
    given="DIGIREC_ZIP_BUILD_${name^^}"
    build=${!given:-build/zip-$name}
    if [ -n "${!given:-}" ]; then
        grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$build/CMakeCache.txt" ||
            { echo "make-windows-zips: $given=$build is not a Release build" >&2; exit 1; }
    else
        cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-w64-$triple.cmake" \
            -DCMAKE_BUILD_TYPE=Release -DDIGIREC_TESTS=OFF -DDIGIREC_BENCH=OFF "${launcher[@]}" \
            >/dev/null
    fi
    cmake --build "$build" -j "$(nproc)" --target digirec digirecw simulated_library >&2
    zip="digirec-$version-$name"
    stage="$out/$zip"
    rm -rf "$stage" "$out/$zip.zip"
    mkdir -p "$stage/simulated"
    "$triple-w64-mingw32-strip" -o "$stage/digirec.exe" "$build/digirec.exe"
    "$triple-w64-mingw32-strip" -o "$stage/digirecw.exe" "$build/digirecw.exe"
    "$triple-w64-mingw32-strip" -o "$stage/simulated/VELMOR.dll" "$build/VELMOR.dll"
    sed -e "s/@VERSION@/$version/g" -e "s/@BITS@/$bits/g" -e "s/@OTHER_BITS@/$other/g" \
        -e "s/@ZIP@/$zip.zip/g" packaging/windows-README.txt | sed 's/$/\r/' >"$stage/README.txt"
    printf '%s\r\n' "This VELMOR.dll is a simulation of a board, for trying digirec without one; it" \
        "records a counter, not a board's inputs. Copy it beside digirec.exe to use it." \
        >"$stage/simulated/README.txt"
    (cd "$out" && cmake -E tar cf "$zip.zip" --format=zip "$zip")
    rm -rf "$stage"
    echo "$out/$zip.zip"
done

[ "${1:-}" = "--no-check" ] && exit 0

# Each zip as a user gets it: unpacked, the simulated library beside the program, a capture.
check="$out/check"
rm -rf "$check"
mkdir -p "$check"
# Wine's prefix is kept from one run to the next: making a new one takes Wine a while.
export WINEPREFIX="$out/wine/prefix" HOME="$out/wine/home" WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe,mscoree,mshtml,winedbg.exe=d"
mkdir -p "$WINEPREFIX" "$HOME"
trap 'wineserver -k 2>/dev/null || true' EXIT
wine wineboot >/dev/null 2>&1 || true
failures=0
for name in win64 win32; do
    zip="digirec-$version-$name"
    if [ "$name" = win32 ] && ! scripts/runs-32-bit.sh; then
        echo "note: $zip not run: this machine's kernel runs no 32-bit programs, nor 32-bit Wine" >&2
        continue
    fi
    (cd "$check" && cmake -E tar xf "$out/$zip.zip")
    folder="$check/$zip"
    cp "$folder/simulated/VELMOR.dll" "$folder/"
    line=$(cd "$folder" && wine ./digirec.exe --version | tr -d '\r') || true
    case "$line" in
        "digirec $version"*) ;;
        *) echo "FAILED: $zip: digirec.exe --version says \"$line\"" >&2; failures=$((failures + 1)) ;;
    esac
    status=0
    (cd "$folder" && DIGIREC_SIMULATE=end=400000 wine ./digirec.exe --headless c.bin \
        >out.txt 2>err.txt) || status=$?
    if [ "$status" -ne 0 ] || [ ! -s "$folder/c.bin" ]; then
        echo "FAILED: $zip: digirec.exe exit status $status: $(cat "$folder/err.txt")" >&2
        failures=$((failures + 1))
    else
        echo "$zip: digirec.exe captured through the simulated VELMOR.dll" >&2
    fi
done
exit "$failures"
