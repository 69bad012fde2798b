#!/usr/bin/env bash
# Makes the Windows downloads digirec-VERSION-win64.zip and digirec-VERSION-win32.zip in
# build/zips: Release builds, stripped, each with digirec.exe, digirecw.exe, README.txt and the
# simulated VELMOR.dll in the folder "simulated" (scripts/stage-windows-programs.sh). Then
# unpacks each and runs digirec.exe from it under Wine with the simulated library copied beside
# it (the 32-bit one under 32-bit Wine), and removes what it unpacked.
# Usage: scripts/make-windows-zips.sh [--no-check]
# DIGIREC_ZIP_BUILD_WIN64 and DIGIREC_ZIP_BUILD_WIN32 name Release builds made already (as
# ./test.sh's Windows builds are) to take the programs from instead of configuring new ones.
set -euo pipefail
cd "$(dirname "$0")/.."
# The cross compilers, and Wine for the check (32-bit Wine only where the kernel runs it).
wine32=()
scripts/runs-32-bit.sh && wine32=(wine32:i386)
scripts/install-deps.sh g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64 wine \
    "${wine32[@]}"
version=$(sed -n 's/^project(digirec VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
out="$PWD/build/zips"
mkdir -p "$out"

for name in win64 win32; do
    zip="digirec-$version-$name"
    rm -f "$out/$zip.zip"
    scripts/stage-windows-programs.sh "$name" "$out/$zip" "$zip.zip"
    (cd "$out" && cmake -E tar cf "$zip.zip" --format=zip "$zip")
    rm -rf "${out:?}/$zip"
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
trap 'wineserver -k 2>/dev/null || true; rm -rf "$check"' EXIT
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
