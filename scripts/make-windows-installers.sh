#!/usr/bin/env bash
# Makes the Windows Installer packages digirec-VERSION-win64.msi and -win32.msi in
# build/installers with wixl (packaging/digirec.wxs), from what the zips hold
# (scripts/stage-windows-programs.sh). Then, under 64-bit Wine (the 32-bit package under 32-bit
# Wine where the kernel runs it), each is installed as a user installs it and checked: the
# files under Program Files, the Start-menu shortcut, the uninstall entry; the shortcut's
# command line records into Documents\digirec; a newer version replaces it; uninstalling
# leaves nothing of it behind.
# Usage: scripts/make-windows-installers.sh [--no-check]
# DIGIREC_ZIP_BUILD_WIN64 and DIGIREC_ZIP_BUILD_WIN32 name Release builds made already (as
# ./test.sh's Windows builds are) to take the programs from instead of configuring new ones.
set -euo pipefail
cd "$(dirname "$0")/.."
wine32=()
scripts/runs-32-bit.sh && wine32=(wine32:i386)
# wixl makes the package, msiinfo reads its tables back; Wine installs it.
scripts/install-deps.sh wixl msitools g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix \
    wine64 wine "${wine32[@]}"
version=$(sed -n 's/^project(digirec VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
out="$PWD/build/installers"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# package NAME VERSION MSI: the package of one word size from its staged programs. wixl takes
# its sources relative to where it runs.
package() {
    local name=$1 packageVersion=$2 msi=$3 arch=x86 wxs="$PWD/packaging/digirec.wxs"
    [ "$name" = win64 ] && arch=x64
    (cd "$work" && wixl --arch "$arch" -D Version="$packageVersion" -D Bits="${name#win}" \
        -D Stage="$name" -o "$msi" "$wxs")
}

for name in win64 win32; do
    msi="digirec-$version-$name.msi"
    scripts/stage-windows-programs.sh "$name" "$work/$name" "$msi"
    package "$name" "$version" "$out/$msi"
    echo "$out/$msi"
done

[ "${1:-}" = "--no-check" ] && exit 0

# Wine's prefix is kept from one run to the next (making one takes Wine a while); one that a
# failed check left with digirec installed is made anew.
export WINEPREFIX="$out/wine/prefix" HOME="$out/wine/home" WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe,mscoree,mshtml,winedbg.exe=d"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$HOME"
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

property() {  # MSI NAME: a property of the package
    msiinfo export "$1" Property | tr -d '\r' | awk -F '\t' -v name="$2" '$1 == name { print $2 }'
}
uninstallEntry() {  # PRODUCT_CODE: succeeds while Windows lists the product as installed
    wine reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1" \
        >/dev/null 2>&1
}
shortcuts() {  # DRIVE_C: the Start-menu shortcuts named digirec, for all users or the user's
    # (Wine puts a package's shortcuts for all users into the user's Start menu).
    find "$1/ProgramData/Microsoft/Windows/Start Menu" "$1/users" -name digirec.lnk 2>/dev/null
}
msiexec() {  # ACTION MSI
    wine msiexec "$1" "$(winepath -w "$2")" /qn >/dev/null 2>&1
}

# check NAME MSI: installs, runs, upgrades and removes one package, in WINEPREFIX.
check() {
    local name=$1 msi=$2 drive="$WINEPREFIX/drive_c"
    if compgen -G "$drive/Program Files*/digirec" >/dev/null; then rm -rf "$WINEPREFIX"; fi
    mkdir -p "$WINEPREFIX"
    wine wineboot >/dev/null 2>&1 || true
    local folder="$drive/Program Files/digirec" documents="$drive/users/$(id -un)/Documents"
    local code
    code=$(property "$msi" ProductCode)
    msiexec /i "$msi" || { fail "$name: msiexec /i ended with an error"; return; }
    for file in digirec.exe digirecw.exe README.txt simulated/VELMOR.dll simulated/README.txt; do
        [ -f "$folder/$file" ] || fail "$name: $file was not installed in $folder"
    done
    [ -n "$(shortcuts "$drive")" ] || fail "$name: no Start-menu shortcut"
    uninstallEntry "$code" || fail "$name: no uninstall entry $code"

    # The shortcut's own command line (its target and arguments, from the package), on the
    # console and on the simulated library, so that it ends by itself.
    local target arguments
    IFS=$'\t' read -r target arguments < <(msiinfo export "$msi" Shortcut | tr -d '\r' |
        awk -F '\t' '$1 == "WindowShortcut" { print $5 "\t" $6 }')
    target=${target/\[INSTALLDIR\]/$(winepath -w "$folder")\\}
    rm -rf "$documents/digirec"
    local status=0
    # shellcheck disable=SC2086  # the arguments as the shortcut splits them
    DIGIREC_SIMULATE=end=400000 wine "$target" --headless \
        --device-library "$(winepath -w "$folder/simulated/VELMOR.dll")" $arguments \
        >/dev/null 2>&1 || status=$?
    local captures=("$documents"/digirec/digirec_*.bin)
    if [ "$status" -ne 0 ] || [ ! -s "${captures[0]}" ] || [ ! -s "${captures[0]}.json" ]; then
        fail "$name: the shortcut's command line ($target $arguments) ended with $status" \
            "and left no capture in Documents\\digirec"
    else
        echo "$name: the shortcut's command line recorded into Documents\\digirec" >&2
    fi
    rm -rf "$documents/digirec"

    # A newer version takes the place of this one: one entry, the newer one's.
    local newer="$work/newer-$name.msi" newerCode
    package "$name" "${version%.*}.$((${version##*.} + 1))" "$newer"
    newerCode=$(property "$newer" ProductCode)
    msiexec /i "$newer" || fail "$name: installing a newer version ended with an error"
    uninstallEntry "$code" && fail "$name: the newer version left the older one installed"
    uninstallEntry "$newerCode" || fail "$name: the newer version is not listed as installed"

    msiexec /x "$newer" || fail "$name: msiexec /x ended with an error"
    [ ! -e "$folder" ] || fail "$name: $folder is left after uninstalling"
    [ -z "$(shortcuts "$drive")" ] || fail "$name: the Start-menu shortcut is left"
    [ -z "$(ls -A "$drive/windows/Installer" 2>/dev/null)" ] ||
        fail "$name: Windows Installer keeps a copy of the package after uninstalling"
    uninstallEntry "$newerCode" && fail "$name: the uninstall entry is left"
    wine reg query 'HKLM\Software\digirec' >/dev/null 2>&1 &&
        fail "$name: the registry key HKLM\\Software\\digirec is left"
    [ "$failures" -ne 0 ] || echo "$name: installed, run, upgraded and removed under Wine" >&2
}

check win64 "$out/digirec-$version-win64.msi"
if scripts/runs-32-bit.sh; then
    # 32-bit Wine's own prefix, whose Program Files is the 32-bit one.
    WINEPREFIX="$out/wine/prefix32" WINEARCH=win32 check win32 "$out/digirec-$version-win32.msi"
else
    echo "note: digirec-$version-win32.msi not installed: this machine's kernel runs no 32-bit" \
        "programs, nor 32-bit Wine; its contents are checked" >&2
    msi="$out/digirec-$version-win32.msi"
    # Read whole before grep -q, which would leave msiinfo writing into a closed pipe.
    grep -q "^Template: Intel;" <<<"$(msiinfo suminfo "$msi")" ||
        fail "win32: the package is not one for 32-bit Windows"
    grep -q ProgramFilesFolder <<<"$(msiinfo export "$msi" Directory)" ||
        fail "win32: the package does not install under the 32-bit Program Files"
    [ "$(msiinfo export "$msi" File | tr -d '\r' | awk -F '\t' 'NR > 3 { print $3 }' | sort |
        tr '\n' ' ')" = "README.txt README.txt VELMOR.dll digirec.exe digirecw.exe " ] ||
        fail "win32: the package does not hold the programs, the README and the simulated library"
fi
exit "$failures"
