#!/usr/bin/env bash
# Plays GAMES random bot games per mode (default 1000) in an optimised build under
# AddressSanitizer and UndefinedBehaviorSanitizer, checking every turn; prints each mode's
# games, turns and faults and exits non-zero on any fault. TIVRA_JOBS sets the build's jobs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
games="${1:-1000}"
case "$games" in
  '' | *[!0-9]* | 0) echo "usage: bash scripts/soak.sh [GAMES]   (GAMES: a whole number from 1 up)" >&2; exit 2 ;;
esac
bash "$root/scripts/setup.sh"
jobs="${TIVRA_JOBS:-$(nproc)}"
build="$root/build/soak"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIVRA_SANITIZE=ON -DTIVRA_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target puzzle_game_soak
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TIVRA_SOAK_GAMES="$games"
log="$build/soak.log"
status=0
"$build/tests/puzzle/game/puzzle_game_soak" --gtest_filter='Modes/BotGameTest.*' >"$log" 2>&1 || status=$?
grep -E '^soak ' "$log" || true
if [ "$status" -ne 0 ]; then
  echo "The soak found faults (exit $status); details in $log:"
  grep -E 'Failure|Expected|Which is|game [0-9]+|ERROR|runtime error' "$log" | head -40
  exit 1
fi
[ "$(grep -c '^soak ' "$log")" -eq 3 ] || { echo "The soak did not report every mode; see $log"; exit 1; }
echo "Soak passed: $games games per mode, no faults"
