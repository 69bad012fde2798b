#!/usr/bin/env bash
# digirec.exe as a Windows user runs it, under Wine: a complete capture through the simulated
# VELMOR.dll beside it, no VELMOR.dll at all, a capture path outside ASCII, the window started
# without a capture path, the console's code page, and the help and export --sr in this build's
# own words.
# Usage: scripts/test-windows-program.sh BUILD_FOLDER [LINUX_DIGIREC]
# Wine's environment (WINEPREFIX and so on) must be set up already (test-windows.sh does).
# With LINUX_DIGIREC, the Windows run's log must equal the Linux program's, line for line.
set -euo pipefail
build=$(cd "$1" && pwd)
linux=${2:-}
work=$(mktemp -d "$build/program-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# The file holds a 16-bit counter that starts at 0 and never breaks.
counter_unbroken() {
    od -An -v -tu2 -w2 "$1" | awk '{ if ($1 != (NR - 1) % 65536) { bad = 1; exit } }
                                     END { exit bad || NR == 0 }'
}

echo "-- a capture through the simulated VELMOR.dll beside digirec.exe" >&2
cp "$build/digirec.exe" "$build/VELMOR.dll" "$work/"
settings="end=800000,fifo=16000000"
status=0
(cd "$work" && DIGIREC_SIMULATE=$settings wine ./digirec.exe --headless capture.bin \
    >out.txt 2>err.txt) || status=$?
[ "$status" -eq 0 ] || fail "exit status $status, not 0: $(cat "$work/err.txt")"
[ -s "$work/capture.bin" ] && counter_unbroken "$work/capture.bin" ||
    fail "the capture file is missing or its counter breaks"
tr -d '\r' <"$work/out.txt" >"$work/out-unix.txt"
[ "$(tail -1 "$work/out-unix.txt")" = "Stopped." ] || fail "the log does not end with Stopped."
if [ -n "$linux" ]; then
    (cd "$work" && "$linux" --headless --simulate "$settings" linux.bin >linux.txt 2>/dev/null) ||
        fail "the Linux program failed"
    cmp -s "$work/out-unix.txt" "$work/linux.txt" || fail "the log differs from the Linux run's"
fi

echo "-- the capture's sidecar: digirec.exe verify, and the Linux program's verify, say all holds" >&2
[ -s "$work/capture.bin.json" ] || fail "no sidecar beside the capture"
(cd "$work" && wine ./digirec.exe verify --counter capture.bin >verify.txt 2>&1) ||
    fail "digirec.exe verify: $(cat "$work/verify.txt")"
if [ -n "$linux" ]; then
    "$linux" verify --counter "$work/capture.bin" >"$work/verify-linux.txt" 2>&1 ||
        fail "the Linux verify of the Windows capture: $(cat "$work/verify-linux.txt")"
fi

echo "-- no VELMOR.dll: a clear word, exit 2, never the simulated board" >&2
mkdir "$work/alone"
cp "$build/digirec.exe" "$work/alone/"
status=0
(cd "$work/alone" && wine ./digirec.exe --headless capture.bin >out.txt 2>err.txt) || status=$?
if [ "$status" -eq 127 ]; then
    # Seen once under a loaded machine and never reproduced: Wine itself answered 127 after the
    # program had said its word. Say so, with what it printed, and look once more with Wine's
    # own error channel on, so that a real fault still fails below.
    echo "note: Wine returned 127; standard error was: $(cat "$work/alone/err.txt")" >&2
    status=0
    (cd "$work/alone" && WINEDEBUG=err+all wine ./digirec.exe --headless capture.bin \
        >out.txt 2>err.txt) || status=$?
fi
[ "$status" -eq 2 ] || fail "exit status $status, not 2: $(cat "$work/alone/err.txt")"
grep -q "VELMOR.dll" "$work/alone/err.txt" || fail "standard error does not name VELMOR.dll"
[ ! -e "$work/alone/capture.bin" ] || fail "a capture file was made without a board"

echo "-- a capture path outside ASCII is exactly the file made" >&2
name="größe 1.bin"
status=0
(cd "$work" && wine ./digirec.exe --headless --simulate end=80000 "$name" >/dev/null 2>&1) ||
    status=$?
[ "$status" -eq 0 ] || fail "exit status $status, not 0"
[ -s "$work/$name" ] || fail "no file named $name"

echo "-- the window started without a capture path records into Documents\\digirec" >&2
# As a double-click starts it; the log's file is the run's own, named by its start time.
cp "$build/digirecw.exe" "$work/"
documents="$WINEPREFIX/drive_c/users/$(id -un)/Documents/digirec"
rm -rf "$documents"
(cd "$work" && DIGIREC_SIMULATE=end=400000 wine ./digirecw.exe >/dev/null 2>&1 &)
for _ in $(seq 600); do
    compgen -G "$documents/digirec_*.bin.json" >/dev/null && break
    sleep 0.1
done
# The run has stopped by itself; closing the window (WM_CLOSE) ends the program.
wine taskkill /im digirecw.exe >/dev/null 2>&1 || true
captures=("$documents"/digirec_*.bin)
[ -s "${captures[0]}" ] && [ -s "${captures[0]}.json" ] ||
    fail "no capture in Documents\\digirec from the window started without a path"
rm -rf "$documents"

echo "-- on a console: UTF-8 while digirec runs, and the console's own code page afterwards" >&2
# Wine gives a program a console only on a terminal: script(1) provides one. (Wine shows what
# the C library writes to a console in its own way, so the code page is checked, not the text;
# it draws spaces as cursor moves, which the patterns allow for.)
on_terminal() { script -qec "$1" /dev/null </dev/null | tr -d '\r' | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g'; }
on_terminal "wine '$build/tests/core_tests.exe' --gtest_filter='ConsoleCodePage.*'" \
    >"$work/codepage.txt" 2>&1 || true
grep -q "PASSED.*2 *tests" "$work/codepage.txt" && ! grep -q "SKIPPED" "$work/codepage.txt" ||
    fail "the console code page tests: $(cat "$work/codepage.txt")"
(cd "$work" && on_terminal 'wine cmd /c "chcp 850 & digirec.exe --version & chcp"') \
    >"$work/chcp.txt" 2>&1 || true
[ "$(grep -c "Active *code *page: *850" "$work/chcp.txt")" -eq 2 ] ||
    fail "digirec.exe left the console in another code page: $(cat "$work/chcp.txt")"

echo "-- the help and export's errors speak of what this build has" >&2
(cd "$work" && wine ./digirec.exe --help >help.txt 2>&1) || fail "digirec.exe --help failed"
grep -q "Ctrl+C, Ctrl+Break" "$work/help.txt" ||
    fail "the help does not say how to stop a run on Windows"
! grep -q "SIGINT" "$work/help.txt" || fail "the help speaks of Unix signals"
status=0
(cd "$work" && wine ./digirec.exe export capture.bin --sr out.sr >out.txt 2>err.txt) || status=$?
[ "$status" -eq 2 ] || fail "export --sr: exit status $status, not 2"
grep -q "no sigrok session writer (--sr).*--vcd OUT.vcd" "$work/err.txt" ||
    fail "export --sr does not say what to use instead: $(cat "$work/err.txt")"

[ "$failures" -eq 0 ] && echo "digirec.exe under Wine: all passed" >&2
exit "$failures"
