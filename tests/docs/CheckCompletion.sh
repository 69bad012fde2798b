#!/bin/bash
# The bash completion completes as a user would type: options, commands, the simulated
# board's settings and its patterns. Usage: CheckCompletion.sh COMPLETION
set -u
source "$1"
failed=0
# expect LINE REPLIES...: completing at the end of LINE offers REPLIES, as bash inserts them
# (bash replaces only what follows the last "=" of a word).
expect() {
    local line=$1 replies
    shift
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _digirec
    replies="${COMPREPLY[*]}"
    if [[ $replies != "$*" ]]; then
        echo "completing '$line': got '$replies', expected '$*'"
        failed=1
    fi
}
expect 'digirec --sim' --simulate
expect 'digirec --sam' --samples
expect 'digirec -V' -V
expect 'digirec --li' --list
expect 'digirec hel' help
expect 'digirec verify --co' --counter
expect 'digirec export --cha' --channels
expect 'digirec help ex' export
expect 'digirec --simulate cl' clock=
expect 'digirec --simulate clock=1000,ext' 1000,external
expect 'digirec --simulate=unp' unpaced
expect 'digirec --simulate pat' pattern=
expect 'digirec --simulate pattern=' counter pwm uart random quiet
expect 'digirec --simulate pattern=u' uart
expect 'digirec --simulate=end=10,pattern=p' pwm
expect 'digirec --simulate=end=10,pat' 10,pattern=
expect 'digirec cap.bin --time 1'
expect 'digirec --samples=1'
# File names with a blank are one reply each.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/my runs"
cd "$scratch"
expect 'digirec my' 'my runs'
expect 'digirec export c --vcd=my' 'my runs'
exit $failed
