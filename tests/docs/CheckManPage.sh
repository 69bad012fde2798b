#!/bin/sh
# The manual page renders with man, without a warning, and holds every option --help lists,
# the README's first tour as its examples, and the installed documents it points to.
# Usage: CheckManPage.sh MANPAGE DIGIREC README
set -eu
page=$1
digirec=$2
readme=$3
rendered=$(MANWIDTH=100 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>warnings.txt | col -b)
if [ -s warnings.txt ]; then
    echo "man warns:"; cat warnings.txt; exit 1
fi
echo "$rendered" | grep -q '^NAME' || { echo "no NAME section"; exit 1; }
echo "$rendered" | grep -q 'digirec - record the digital input stream' || { echo "no name line"; exit 1; }
for option in $("$digirec" --help | grep -oE '^  (-[a-zA-Z], )?--[a-z-]+' | grep -oE -- '--[a-z-]+'); do
    echo "$rendered" | grep -q -- "$option" || { echo "the manual lacks $option"; exit 1; }
done
echo "$rendered" | grep -q 'EXIT STATUS' || { echo "no exit statuses"; exit 1; }
# The commands' exit statuses are a paragraph of their own, not part of status 3's.
echo "$rendered" | grep -q '^ *The commands exit with 0' ||
    { echo "the commands' exit statuses run on from status 3"; exit 1; }
# The README's first tour, as an installed digirec runs it.
tour=$(sed -n '/^## A first tour/,/^## /p' "$readme" | sed -n '/^```sh/,/^```/p' | grep -v '^```' |
    sed -e 's/ *#.*//' -e 's|^\./run\.sh|digirec|' -e 's|^build/release/digirec|digirec|')
[ -n "$tour" ] || { echo "no first tour in $readme"; exit 1; }
examples=$(echo "$rendered" | sed -n '/^EXAMPLES/,/^[A-Z]/p' | sed 's/^[[:space:]]*//')
echo "$tour" | while IFS= read -r command; do
    echo "$examples" | grep -qxF "$command" || { echo "the examples lack: $command"; exit 1; }
done
see_also=$(echo "$rendered" | sed -n '/^SEE ALSO/,$p')
for document in README.md docs/usage.md docs/formats.md docs/sigrok.md; do
    [ -f "$(dirname "$readme")/$document" ] || { echo "SEE ALSO's $document is no document"; exit 1; }
    echo "$see_also" | grep -q -- "$document" || { echo "SEE ALSO lacks $document"; exit 1; }
done
