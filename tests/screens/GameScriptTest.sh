#!/usr/bin/env bash
# The game itself under --script: a wait and a shot, then quit, leave with status 0 and the
# shot; a control that is not on the screen ends the run with its line and status 1.
set -uo pipefail
game="$1"
out="$2"
rm -rf "$out"
mkdir -p "$out/data"
export XDG_DATA_HOME="$out/data"
export ASAN_OPTIONS="detect_leaks=0"
printf '# the loading screen\nwait 0.5\nshot %s\nquit\n' "$out/shot.png" >"$out/good.txt"
timeout 100 "$game" --headless --size 90x160 --script "$out/good.txt" >"$out/good.log" 2>&1
status=$?
if [[ $status -ne 0 || ! -s "$out/shot.png" ]]; then
  echo "FAIL: the good script ended with $status and no shot"
  cat "$out/good.log"
  exit 1
fi
printf 'wait 0.1\ntap NoSuchButton\nquit\n' >"$out/bad.txt"
timeout 100 "$game" --headless --size 90x160 --script "$out/bad.txt" >"$out/bad.log" 2>&1
status=$?
if [[ $status -ne 1 ]] || ! grep -q "bad.txt:2: no control named \"NoSuchButton\" on the screen" "$out/bad.log"; then
  echo "FAIL: the bad script ended with $status"
  cat "$out/bad.log"
  exit 1
fi
echo "Game script passed"
