#!/usr/bin/env bash
# Installs what is missing, builds the library and runs the sample client.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
jobs=$(nproc)
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEL_BUILD_TESTS=OFF
cmake --build "$root/build" -j "$jobs"
if [ -x "$root/build/examples/transfer_report" ]; then
  mkdir -p "$root/build/report"
  "$root/build/examples/transfer_report" "$root/build/report"
else
  echo "Built $root/build/libTarvelModel.so"
fi
