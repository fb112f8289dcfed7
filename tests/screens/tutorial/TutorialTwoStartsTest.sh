#!/usr/bin/env bash
# The game started twice on one data folder, headless: the first start opens the play page
# with the tutorial, which its script solves before collecting the attendance reward; the
# second start opens the main menu directly.
set -uo pipefail
game="$1"
first="$2"
second="$3"
out="$4"
rm -rf "$out"
mkdir -p "$out/data"
export XDG_DATA_HOME="$out/data"
export ASAN_OPTIONS="detect_leaks=0"
fail() {
  echo "FAIL: $1"
  grep -v "^M|" "$2" | tail -20
  exit 1
}
(cd "$out" && timeout 200 "$game" --headless --size 180x320 --log-level log --script "$first" >"$out/first.log" 2>&1)
status=$?
[[ $status -eq 0 ]] || fail "the first start's script ended with $status" "$out/first.log"
grep -q "first page PlayScene" "$out/first.log" || fail "the first start did not open the play page" "$out/first.log"
(cd "$out" && timeout 200 "$game" --headless --size 180x320 --log-level log --script "$second" >"$out/second.log" 2>&1)
status=$?
[[ $status -eq 0 ]] || fail "the second start's script ended with $status" "$out/second.log"
grep -q "first page MainScene" "$out/second.log" || fail "the second start did not open the main menu" "$out/second.log"
shots=$(ls "$out"/tutorial-*.png 2>/dev/null | wc -l)
[[ $shots -eq 4 ]] || fail "$shots shots, not 4" "$out/second.log"
echo "Tutorial two starts passed"
