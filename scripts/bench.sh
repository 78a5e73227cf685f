#!/usr/bin/env bash
# Builds and runs the benchmarks (optimised build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DTARVEL_BUILD_TESTS=OFF -DTARVEL_BUILD_BENCHMARKS=ON
cmake --build "$root/build-bench" -j "$(nproc)"
for b in "$root"/build-bench/bench/bench_*; do
  [ -x "$b" ] && "$b" "$@"
done
