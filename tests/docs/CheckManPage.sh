#!/bin/sh
# The manual page renders with man, without a warning, and holds every option --help lists.
# Usage: CheckManPage.sh MANPAGE DIGIREC
set -eu
page=$1
digirec=$2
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
