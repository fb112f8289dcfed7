#!/usr/bin/env bash
# Runs every GoogleTest executable whole, all its cases in one process: once in order, then
# shuffled with each seed. ctest runs one case per process; this finds the state one case
# leaves for the next (the test main resets every registered module after each case).
#   scripts/whole-tests.sh [BUILD_DIR] [REGEX]
# BUILD_DIR (default build/test) must be built; REGEX picks executables by
# name. SEEDS (default "1 2 3") are the shuffle seeds, TIVRA_JOBS the executables run at once
# (default 3). Each run's output lands in BUILD_DIR/whole-tests/; failures are listed at the end.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build/test}" && pwd)"
filter="${2:-.}"
seeds="${SEEDS:-1 2 3}"
jobs="${TIVRA_JOBS:-3}"
out="$build/whole-tests"
mkdir -p "$out"
rm -f "$out"/*.log "$out"/failed

# One line per executable: path, working folder, environment (from ctest's own description).
ctest --test-dir "$build" --show-only=json-v1 | python3 -c '
import json, re, sys
seen = {}
for test in json.load(sys.stdin)["tests"]:
    command = test.get("command") or []
    if not any(arg.startswith("--gtest_filter") for arg in command): continue
    if command[0] in seen or not re.search(sys.argv[1], command[0].rsplit("/", 1)[-1]): continue
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    env = props.get("ENVIRONMENT", [])
    seen[command[0]] = (props.get("WORKING_DIRECTORY", "."), " ".join(env))
for exe, (cwd, env) in seen.items(): print(exe + "\t" + cwd + "\t" + env)
' "$filter" >"$out/executables.txt"

run_one() {
  local exe="$1" cwd="$2" env="$3" name
  name="$(basename "$exe")"
  local runs=("order:" )
  for seed in $seeds; do runs+=("seed$seed:--gtest_shuffle --gtest_random_seed=$seed"); done
  for run in "${runs[@]}"; do
    local label="${run%%:*}" flags="${run#*:}" log="$out/$name.${run%%:*}.log"
    # shellcheck disable=SC2086
    if (cd "$cwd" && env $env timeout 1200 "$exe" $flags >"$log" 2>&1); then
      echo "ok      $name ($label)"
    else
      echo "FAILED  $name ($label): $log"
      echo "$name ($label): $log" >>"$out/failed"
    fi
  done
}
export -f run_one
export out seeds

count=$(wc -l <"$out/executables.txt")
echo "Running $count executables whole (in order, seeds: $seeds), $jobs at a time"
tr '\t' '\037' <"$out/executables.txt" |
  xargs -d '\n' -P "$jobs" -I{} bash -c 'IFS=$'"'"'\037'"'"' read -r exe cwd env <<<"$1"; run_one "$exe" "$cwd" "$env"' _ {}

if [ -s "$out/failed" ]; then
  echo
  echo "Failed runs:"
  sort "$out/failed"
  exit 1
fi
echo "All $count executables pass whole and shuffled."
