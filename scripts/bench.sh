#!/usr/bin/env bash
# Builds the benchmarks optimised (and only what they need), then prints every one's results.
# TIVRA_JOBS sets the build's parallel jobs (default: every core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
jobs="${TIVRA_JOBS:-$(nproc)}"
cmake -S "$root" -B "$root/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTIVRA_BENCH=ON >/dev/null
cmake --build "$root/build/bench" -j "$jobs" --target tivra_benchmarks
status=0
for b in "$root"/build/bench/bench/*_bench; do
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2 || { echo "FAILED: $(basename "$b")"; status=1; }
done
exit "$status"
