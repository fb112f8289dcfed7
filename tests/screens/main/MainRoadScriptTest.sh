#!/usr/bin/env bash
# The packaged road script, headless: an install past its tutorial (a first run shows the
# play page) plays scripts/main-road.script from the main menu to a game on the chosen
# board and back to the menu through the pause and quit popups, and leaves with status 0
# and every shot, the last one the menu again (the script taps its Play button after it).
set -uo pipefail
game="$1"
script="$2"
out="$3"
rm -rf "$out"
mkdir -p "$out/data"
export XDG_DATA_HOME="$out/data"
export ASAN_OPTIONS="detect_leaks=0"
timeout 100 "$game" --headless --frames 200 --size 90x160 >"$out/first.log" 2>&1
(cd "$out" && timeout 200 "$game" --headless --size 180x320 --script "$script" >"$out/road.log" 2>&1)
status=$?
shots=$(ls "$out"/road-*.png 2>/dev/null | wc -l)
if [[ $status -ne 0 || $shots -ne 8 || ! -s "$out/road-08-menu-again.png" ]]; then
  echo "FAIL: the road script ended with $status and $shots shots"
  grep -v "^M|" "$out/road.log" | tail -20
  exit 1
fi
echo "Main road script passed"
