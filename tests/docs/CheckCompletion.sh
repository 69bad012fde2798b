#!/bin/bash
# The bash completion completes as a user would type: options, commands, the simulated
# board's settings. Usage: CheckCompletion.sh COMPLETION
set -u
source "$1"
failed=0
# expect "WORDS..." -- "REPLIES..."
expect() {
    local words=() replies
    while [[ $1 != -- ]]; do words+=("$1"); shift; done
    shift
    COMP_WORDS=("${words[@]}")
    COMP_CWORD=$(( ${#words[@]} - 1 ))
    COMPREPLY=()
    _digirec
    replies="${COMPREPLY[*]}"
    if [[ $replies != "$*" ]]; then
        echo "completing '${words[*]}': got '$replies', expected '$*'"
        failed=1
    fi
}
expect digirec --sim -- --simulate
expect digirec --sam -- --samples
expect digirec -V -- -V
expect digirec --li -- --list
expect digirec hel -- help
expect digirec verify --co -- --counter
expect digirec export --cha -- --channels
expect digirec help ex -- export
expect digirec --simulate cl -- clock=
expect digirec --simulate clock=1000,ext -- clock=1000,external
expect digirec --simulate = unp -- unpaced
expect digirec --time 1 -- 
exit $failed
