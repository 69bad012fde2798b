#!/usr/bin/env bash
# Builds the Debian package digirec_VERSION_ARCH.deb (Release, with Debian's hardening flags)
# and prints its path. Usage: scripts/make-package.sh [BUILD_FOLDER]  (default build/package)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/package}
# What the build needs, and what makes the package: dpkg-buildflags and dpkg-shlibdeps
# (dpkg-dev), and file, with which CPack finds the programs whose libraries it reads.
scripts/install-deps.sh dpkg-dev file
# Debian's build flags (hardening, relro) as a package of Debian's own gets them; the
# ccache launcher only where ccache is installed.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# More cmake options, last so they win: ./test.sh builds its plain build as this one, with its
# tests, and makes the package from it.
read -r -a options <<<"${DIGIREC_PACKAGE_CMAKE_OPTIONS:-}"
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DDIGIREC_TESTS=OFF -DDIGIREC_BENCH=OFF "${launcher[@]}" "${options[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" >&2
(cd "$build" && cpack -G DEB >&2)
ls "$build"/digirec_*.deb
