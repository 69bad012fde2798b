#!/usr/bin/env bash
# Builds the Debian package (scripts/make-package.sh) and checks it as a user gets it: lintian
# finds no error; then, installed with apt-get (as root) or else unpacked into a scratch root,
# `digirec --version`, a headless capture from another folder and its verify, the simulated
# vendor library, the man page and the bash completion where man and bash look for them, and
# the desktop entry's own command starting the window under Xvfb. An installed package is
# removed again at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
# DIGIREC_PACKAGE_BUILD: the build folder to make it in (./test.sh's plain build is one).
deb=$(scripts/make-package.sh "${DIGIREC_PACKAGE_BUILD:-build/package}" | tail -1)
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")
version=$(sed -n 's/^project(digirec VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
work=$(mktemp -d /tmp/digirec-package.XXXXXX)
installed=""
cleanup() {
    [ -z "$installed" ] || apt-get remove -y -qq digirec >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

if git rev-parse --git-dir >/dev/null 2>&1; then
    # The sources as a tarball, without .git: `git archive` stamps the commit into them, and
    # the build's version line names it; a copy without that stamp names none.
    echo "-- a tarball of the sources (git archive) builds its version line" >&2
    tarball="$work/tarball"
    mkdir -p "$tarball"
    git archive HEAD | tar -x -C "$tarball"
    cmake -S "$tarball" -B "$tarball/build" -G Ninja -DDIGIREC_TESTS=OFF -DDIGIREC_BENCH=OFF \
        -DDIGIREC_GUI=OFF >/dev/null
    cmake --build "$tarball/build" --target digirec_commit >/dev/null
    grep -q "DIGIREC_COMMIT \"$(git rev-parse --short=7 HEAD)" \
        "$tarball/build/generated/DigirecCommit.h" ||
        fail "the tarball's build does not name commit $(git rev-parse --short=7 HEAD)"
    echo '$Format:%h$' >"$tarball/cmake/source-commit.txt"
    cmake --build "$tarball/build" --target digirec_commit >/dev/null
    grep -q 'DIGIREC_COMMIT ""' "$tarball/build/generated/DigirecCommit.h" ||
        fail "an unstamped copy of the sources names a commit"
fi

echo "-- the package's name names the version: $(basename "$deb")" >&2
[ "$(basename "$deb")" = "digirec_${version}_$(dpkg --print-architecture).deb" ] ||
    fail "the package is $(basename "$deb"), not digirec_${version}_$(dpkg --print-architecture).deb"
echo "-- its dependencies, from what the program links:" >&2
dpkg-deb -f "$deb" Depends >&2

echo "-- lintian (errors fail; warnings are listed)" >&2
lintian --fail-on error --tag-display-limit 0 "$deb" >&2 || fail "lintian reports errors"

root=""
if [ "$(id -u)" -eq 0 ]; then
    echo "-- apt-get install ./$(basename "$deb")" >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$deb" \
        >/dev/null && installed=yes || fail "apt-get install failed"
else
    echo "-- not root: unpacked into a scratch root, not installed" >&2
    root="$work/root"
    dpkg-deb -x "$deb" "$root"
fi
digirec="$root/usr/bin/digirec"
[ -z "$installed" ] || digirec=$(command -v digirec) || fail "digirec is not on PATH"

echo "-- the installed digirec --version" >&2
line=$("$digirec" --version) || fail "--version failed"
[[ "$line" =~ ^digirec\ ${version//./\\.}(\ \(commit\ [0-9a-f]+(-modified)?\))?$ ]] ||
    fail "--version says \"$line\""

echo "-- a headless capture from another folder, and verify" >&2
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && "$digirec" --headless --simulate end=1000000 x.bin >out.txt 2>err.txt) ||
    fail "the capture failed: $(cat "$work/elsewhere/err.txt")"
(cd "$work/elsewhere" && "$digirec" verify --counter x.bin >verify.txt 2>&1) ||
    fail "verify: $(cat "$work/elsewhere/verify.txt")"
grep -q "\"digirec_version\": \"$version\"" "$work/elsewhere/x.bin.json" ||
    fail "the sidecar does not name version $version"

echo "-- the simulated vendor library in digirec's own folder" >&2
library="$root/usr/lib/digirec/simulated/VELMOR.so"
[ -f "$library" ] || fail "no $library"
(cd "$work/elsewhere" && DIGIREC_SIMULATE=end=100000 "$digirec" --headless \
    --device-library "$library" y.bin >/dev/null 2>"$work/library.txt") ||
    fail "a capture through $library: $(cat "$work/library.txt")"
[ -z "$(ldconfig -p | grep -F VELMOR)" ] || fail "VELMOR.so is on the system's library path"

echo "-- the man page" >&2
manual="$root/usr/share/man/man1/digirec.1.gz"
if [ ! -e "$manual" ]; then
    echo "note: this build makes no man page (yet); not checked" >&2
elif [ -n "$installed" ]; then
    [ "$(man -w digirec)" = /usr/share/man/man1/digirec.1.gz ] || fail "man -w digirec: $(man -w digirec)"
    MANPAGER=cat MANWIDTH=80 man digirec 2>&1 | grep -q digirec || fail "man digirec shows nothing"
else
    MANPAGER=cat MANWIDTH=80 man -l "$manual" 2>&1 | grep -q digirec || fail "man -l shows nothing"
fi

echo "-- the bash completion" >&2
completion="$root/usr/share/bash-completion/completions/digirec"
if [ ! -e "$completion" ]; then
    echo "note: this build makes no bash completion (yet); not checked" >&2
else
    # Where bash-completion loads completions from on demand, by the command's name.
    bash -c "source '$completion' && complete -p digirec" >/dev/null 2>&1 ||
        fail "the completion does not set up completion for digirec"
fi

echo "-- the desktop entry's own command starts the window (under Xvfb)" >&2
entry="$root/usr/share/applications/digirec.desktop"
[ -f "$entry" ] || fail "no $entry"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" >&2 || fail "desktop-file-validate: $entry"
fi
command_line=$(sed -n 's/^Exec=//p' "$entry")
set -- $command_line
[ -z "$root" ] || set -- "$digirec" "${@:2}"
home="$work/home"
mkdir -p "$home"
: >"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
status=0
(cd / && HOME="$home" XDG_CONFIG_HOME="$home/.config" DISPLAY=":$(cat "$work/display")" \
    QT_QPA_PLATFORM=xcb timeout -s TERM 8 "$@" \
    >"$work/window-out.txt" 2>"$work/window-err.txt") || status=$?
kill "$xvfb" 2>/dev/null || true
# The simulated board ends its transmission after 10 s; the window is ended before that, by
# SIGTERM, which stops and saves the run as closing the window and answering Yes does.
grep -q "no display" "$work/window-err.txt" && fail "the window did not open: $(cat "$work/window-err.txt")"
captures=("$home"/Documents/digirec/digirec_*.bin)
[ -s "${captures[0]}" ] && [ -s "${captures[0]}.json" ] ||
    fail "no capture in ~/Documents/digirec after the window ran (status $status): $(cat "$work/window-err.txt")"

if [ -n "$installed" ]; then
    echo "-- apt-get remove digirec" >&2
    apt-get remove -y -qq digirec >/dev/null || fail "apt-get remove failed"
    installed=""
    [ ! -e /usr/bin/digirec ] || fail "/usr/bin/digirec is still there after the removal"
fi

[ "$failures" -eq 0 ] && echo "the Debian package: all passed" >&2
exit "$failures"
