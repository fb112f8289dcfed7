#!/usr/bin/env bash
# Plays GAMES random bot games per mode (default 1000) in an optimised build under
# AddressSanitizer and UndefinedBehaviorSanitizer, checking every turn; prints each mode's
# games, turns and faults and exits non-zero on any fault. TIVRA_JOBS sets the build's jobs;
# TIVRA_SOAK_PROGRAM runs an already built soak program instead and TIVRA_SOAK_LOG moves the
# log (the script's own test); TIVRA_SOAK_SOLVER_PROGRAM adds the plays through the solver
# handler from an already built tools_solver_game_tests (built here otherwise).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
games="${1:-1000}"
case "$games" in
  '' | *[!0-9]* | 0) echo "usage: bash scripts/soak.sh [GAMES]   (GAMES: a whole number from 1 up)" >&2; exit 2 ;;
esac
build="$root/build/soak"
program="${TIVRA_SOAK_PROGRAM:-}"
solver="${TIVRA_SOAK_SOLVER_PROGRAM:-}"
if [ -z "$program" ]; then
  bash "$root/scripts/setup.sh"
  jobs="${TIVRA_JOBS:-$(nproc)}"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIVRA_SANITIZE=ON -DTIVRA_BENCH=OFF >/dev/null
  cmake --build "$build" -j "$jobs" --target puzzle_game_soak tools_solver_game_tests
  program="$build/tests/puzzle/game/puzzle_game_soak"
  solver="$build/tests/tools/tools_solver_game_tests"
fi
log="${TIVRA_SOAK_LOG:-$build/soak.log}"
mkdir -p "$(dirname "$log")"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TIVRA_SOAK_GAMES="$games"
# One process per mode, side by side.
modes=(classic threeBlocks bombs)
pids=()
for mode in "${modes[@]}"; do
  "$program" --gtest_filter="Modes/BotGameTest.*/$mode" >"$log.$mode" 2>&1 &
  pids+=($!)
done
# The same count of plays per mode through the game's solver handler.
if [ -n "$solver" ]; then
  for mode in classic threeBlocks bombs; do
    "$solver" --gtest_filter="Modes/ZentraSolverSoakTest.*/$mode" >"$log.solver-$mode" 2>&1 &
    pids+=($!)
    modes+=("solver-$mode")
  done
fi
status=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || status=1
done
cat "${modes[@]/#/$log.}" >"$log"
rm -f "${modes[@]/#/$log.}"
grep -E '^soak ' "$log" || true
if [ "$status" -ne 0 ]; then
  echo "The soak found faults; details in $log:"
  grep -E 'Failure|Expected|Which is|game [0-9]+|ERROR|runtime error' "$log" | head -40
  exit 1
fi
[ "$(grep -c '^soak ' "$log")" -eq "${#modes[@]}" ] || { echo "The soak did not report every mode; see $log"; exit 1; }
echo "Soak passed: $games games per mode, no faults"
