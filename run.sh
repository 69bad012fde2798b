#!/usr/bin/env bash
# Installs what is missing, builds, and starts digirec (on the simulated board unless
# --device-library is given). Usage: ./run.sh CAPTURE_FILE [options]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DDIGIREC_TESTS=OFF -DDIGIREC_BENCH=OFF >/dev/null
cmake --build "$here/build/release" -j "$(nproc)" >&2
exec "$here/build/release/digirec" "$@"
