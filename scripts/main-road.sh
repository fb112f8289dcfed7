#!/usr/bin/env bash
# The main menu's two benchmarks, on the game as built (an optimised build gives the figures
# that count): the cold start of an install past its tutorial, headless, to the real
# "MainScene" (min and median of RUNS starts, beside the 300 ms goal), and the peak resident
# memory of the windowed game under xvfb-run while it plays scripts/main-road.script, at
# 720 x 1280 (beside the 150 MB goal). Usage: bash scripts/main-road.sh GAME [OUT] [RUNS]
# ROAD_SCRIPT names another script for the memory run, ROAD_SIZE another window size.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
game="${1:?usage: main-road.sh GAME [OUT] [RUNS]}"
game="$(cd "$(dirname "$game")" && pwd)/$(basename "$game")"
out="${2:-$(mktemp -d)}"
runs="${3:-5}"
script="${ROAD_SCRIPT:-$root/scripts/main-road.script}"
script="$(cd "$(dirname "$script")" && pwd)/$(basename "$script")"
size="${ROAD_SIZE:-720x1280}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

# An install past its tutorial: a first run shows the play page, which marks the tutorial
# as seen; the local log switch is set so the menu's entry line is printed.
seed="$out/seed"
rm -rf "$seed"
mkdir -p "$seed"
XDG_DATA_HOME="$seed" "$game" --headless --frames 300 --size 90x160 >"$out/seed.log" 2>&1
prefs="$(find "$seed" -name prefs.sqlite | head -1)"
if [[ -z "$prefs" ]]; then
  echo "FAIL: the first run left no preference store"
  exit 1
fi
sqlite3 "$prefs" "insert or replace into prefs values('Profile.userLv', 0, 536870913)"

# Cold start: each run a new process on a copy of the seeded install; the menu's entry line
# gives the seconds since the engine started.
times=()
for ((i = 1; i <= runs; i++)); do
  data="$out/cold-$i"
  rm -rf "$data"
  cp -r "$seed" "$data"
  XDG_DATA_HOME="$data" "$game" --headless --frames 240 --size 90x160 --log-level debug >"$out/cold-$i.log" 2>&1
  t=$(grep -oE "MainSceneHandler.OnWillEnter: [0-9.]+ s since start" "$out/cold-$i.log" | head -1 | grep -oE "[0-9.]+ s" | cut -d' ' -f1)
  if [[ -z "$t" ]]; then
    echo "FAIL: run $i did not reach MainScene (see $out/cold-$i.log)"
    exit 1
  fi
  times+=("$(python3 -c "print(round($t * 1000, 1))")")
done
python3 - "${times[@]}" <<'PY'
import statistics, sys
ms = sorted(float(v) for v in sys.argv[1:])
print(f"cold start to MainScene: min {ms[0]:.1f} ms, median {statistics.median(ms):.1f} ms "
      f"over {len(ms)} starts (goal 300 ms)")
PY

# Peak memory: the windowed game under a virtual display, playing the road script.
road="$out/road"
rm -rf "$road"
cp -r "$seed" "$road-data"
mkdir -p "$road"
(cd "$road" && XDG_DATA_HOME="$road-data" \
  xvfb-run -a -s "-screen 0 1600x1600x24" "$game" --size "$size" --script "$script" --log-level debug \
  >"$road/run.log" 2>&1) &
runner=$!
# The game's own high-water mark, read while it runs (the X server is not counted).
peak=0
while kill -0 "$runner" 2>/dev/null; do
  for pid in $(pgrep -f -- "--script $script" || true); do
    [[ "$(cat /proc/"$pid"/comm 2>/dev/null)" == tivra-game ]] || continue
    kb=$(awk '/^VmHWM:/ {print $2}' /proc/"$pid"/status 2>/dev/null || echo 0)
    [[ -n "$kb" && "$kb" -gt "$peak" ]] && peak=$kb
  done
  sleep 0.2
done
wait "$runner"
status=$?
if [[ $status -ne 0 ]]; then
  echo "FAIL: the road script ended with status $status (see $road/run.log)"
  exit 1
fi
echo "peak resident memory of the windowed game on the road at $size: $((peak / 1024)) MB (goal 150 MB)"
t=$(grep -oE "MainSceneHandler.OnWillEnter: [0-9.]+ s since start" "$road/run.log" | head -1 | grep -oE "[0-9.]+ s" | cut -d' ' -f1)
[[ -n "$t" ]] && echo "windowed start to MainScene: $(python3 -c "print(round($t * 1000, 1))") ms (goal 300 ms)"
echo "shots: $(ls "$road"/*.png | wc -l) in $road"
