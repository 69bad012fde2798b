#!/usr/bin/env bash
# Installs the Debian packages that building and testing digirec need, and says which.
# Usage: scripts/install-deps.sh [extra packages...]
set -euo pipefail

packages=(cmake ninja-build g++ qt6-base-dev libgtest-dev libgmock-dev libcli11-dev nlohmann-json3-dev
    libxxhash-dev libstb-dev libzip-dev libzstd-dev zstd pkg-config
    man-db bsdextrautils  # the manual page test renders digirec(1) with man -l and col
    "$@")
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# Packages of another architecture (wine32:i386) need that architecture added first.
foreign=()
for p in "${missing[@]}"; do
    case "$p" in *:*) foreign+=("${p#*:}") ;; esac
done

echo "digirec: installing Debian packages: ${missing[*]}" >&2
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "digirec: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
for arch in $(printf '%s\n' "${foreign[@]}" | sort -u); do
    dpkg --print-foreign-architectures | grep -qx "$arch" ||
        "${sudo[@]}" dpkg --add-architecture "$arch"
done
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
