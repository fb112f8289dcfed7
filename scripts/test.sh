#!/usr/bin/env bash
# Sets up, builds everything under AddressSanitizer and UndefinedBehaviorSanitizer with warnings
# as errors, runs every test. TIVRA_JOBS sets the parallel jobs (default: every core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
jobs="${TIVRA_JOBS:-$(nproc)}"
cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTIVRA_SANITIZE=ON -DTIVRA_WERROR=ON >/dev/null
cmake --build "$root/build/test" -j "$jobs"
ctest --test-dir "$root/build/test" -j "$jobs" --output-on-failure --timeout 300
