#!/usr/bin/env bash
# Exits 0 when this machine runs 32-bit x86 Linux programs (as 32-bit Wine needs), 1 when its
# kernel refuses them: some virtual machines' kernels are built without 32-bit support, and
# there installing wine32 would even break the 64-bit Wine (the `wine` command prefers the
# 32-bit loader once it is installed). It runs the smallest 32-bit program: one that exits 0.
set -euo pipefail
probe=$(mktemp /tmp/digirec-32-bit.XXXXXX)
trap 'rm -f "$probe"' EXIT
# An ELF header, one loadable segment, then: xor eax,eax; inc eax; xor ebx,ebx; int 0x80
# (the exit system call with status 0).
printf '%b' \
    '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00' \
    '\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00' \
    '\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00' \
    '\x00\x00\x00\x00' \
    '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08' \
    '\x5b\x00\x00\x00\x5b\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00' \
    '\x31\xc0\x40\x31\xdb\xcd\x80' >"$probe"
chmod +x "$probe"
"$probe" 2>/dev/null
