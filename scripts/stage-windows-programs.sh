#!/usr/bin/env bash
# Puts what a Windows download of digirec holds into a folder, for the zips and the installers
# alike: the Release build's digirec.exe and digirecw.exe, stripped, a README.txt, and the
# simulated VELMOR.dll in the folder "simulated" with a README.txt of its own.
# Usage: scripts/stage-windows-programs.sh win64|win32 FOLDER DOWNLOAD
#   DOWNLOAD: the file the folder goes into (digirec-0.1.0-win64.zip, ...), which the README
#   names, and whose kind (zip, msi) it names for the other word size.
# DIGIREC_ZIP_BUILD_WIN64 and DIGIREC_ZIP_BUILD_WIN32 name Release builds made already (as
# ./test.sh's Windows builds are) to take the programs from instead of configuring new ones.
set -euo pipefail
cd "$(dirname "$0")/.."
name=$1 stage=$2 download=$3
case $name in
    win64) triple=x86_64 bits=64 other=32 ;;
    win32) triple=i686 bits=32 other=64 ;;
    *) echo "stage-windows-programs: no word size \"$name\" (win64, win32)" >&2; exit 2 ;;
esac
version=$(sed -n 's/^project(digirec VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
given="DIGIREC_ZIP_BUILD_${name^^}"
build=${!given:-build/zip-$name}
if [ -n "${!given:-}" ]; then
    grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$build/CMakeCache.txt" ||
        { echo "stage-windows-programs: $given=$build is not a Release build" >&2; exit 1; }
else
    launcher=()
    command -v ccache >/dev/null &&
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-w64-$triple.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DDIGIREC_TESTS=OFF -DDIGIREC_BENCH=OFF "${launcher[@]}" \
        >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target digirec digirecw simulated_library >&2

rm -rf "$stage"
mkdir -p "$stage/simulated"
"$triple-w64-mingw32-strip" -o "$stage/digirec.exe" "$build/digirec.exe"
"$triple-w64-mingw32-strip" -o "$stage/digirecw.exe" "$build/digirecw.exe"
"$triple-w64-mingw32-strip" -o "$stage/simulated/VELMOR.dll" "$build/VELMOR.dll"
# Windows' own line ends, for Notepad.
sed -e "s/@VERSION@/$version/g" -e "s/@BITS@/$bits/g" -e "s/@OTHER_BITS@/$other/g" \
    -e "s/@DOWNLOAD@/$download/g" -e "s/@KIND@/${download##*.}/g" packaging/windows-README.txt |
    sed 's/$/\r/' >"$stage/README.txt"
printf '%s\r\n' "This VELMOR.dll is a simulation of a board, for trying digirec without one; it" \
    "records a counter, not a board's inputs. Copy it beside digirec.exe to use it." \
    >"$stage/simulated/README.txt"
