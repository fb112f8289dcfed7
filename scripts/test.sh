#!/usr/bin/env bash
# Sets up, builds everything under AddressSanitizer and UndefinedBehaviorSanitizer with warnings
# as errors, runs every test. TIVRA_JOBS sets the parallel jobs (default: every core).
# Ends with a timing summary (build, tests, count, the ten slowest) so every log shows the budget.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/test"
bash "$root/scripts/setup.sh"
jobs="${TIVRA_JOBS:-$(nproc)}"
start=$(date +%s)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTIVRA_SANITIZE=ON -DTIVRA_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"
built=$(date +%s)
status=0
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 120 2>&1 | tee "$build/ctest-output.txt" || status=$?
done_at=$(date +%s)

summary() {
  local log="$build/Testing/Temporary/LastTest.log"
  echo
  echo "Timing: build $((built - start)) s, tests $((done_at - built)) s, jobs $jobs"
  [ -f "$log" ] || return 0
  # ctest's own log: each case's "N/M Test: NAME" line, later its "Test time = X sec".
  awk '/^[0-9]+\/[0-9]+ Test: / { name = $3 }
       /^Test time = / && name != "" { print $4, name; name = "" }' "$log" >"$build/test-times.txt"
  echo "Tests run: $(wc -l <"$build/test-times.txt")"
  echo "Slowest ten:"
  sort -rn "$build/test-times.txt" | head -10 | awk '{ printf "  %8.2f s  %s\n", $1, $2 }'
}
summary || true
# ctest's count again as the last line, so the log still ends on the result.
line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$build/ctest-output.txt" | tail -1 || true)
if [ -n "$line" ]; then
  failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
  echo "Tests: $((total - failed)) passed, $failed failed"
fi
exit "$status"
