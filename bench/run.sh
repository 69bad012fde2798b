#!/usr/bin/env bash
# Builds digirec and its benchmarks in Release (build/bench) and runs every benchmark, printing
# each figure beside its bound, the ratio and whether the target holds; the ten-minute soak
# only with --sections 6. Capture files go to
# build/bench/bench-work (the build folder's disk) and are deleted after each run.
# Usage: bench/run.sh [digirec_bench options, e.g. --runs 7 --sections 1,2]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build/bench"
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DDIGIREC_TESTS=OFF -DDIGIREC_BENCH=ON >/dev/null
# Two jobs at most: the benchmarks' machines are small and shared.
cmake --build "$build" -j 2 --target digirec_bench >&2
mkdir -p "$build/bench-work"
df -h "$build/bench-work" | sed 's/^/disk: /'
exec "$build/bench/digirec_bench" --work-dir "$build/bench-work" "$@"
