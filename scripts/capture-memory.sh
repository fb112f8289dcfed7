#!/usr/bin/env bash
# Memory flat over time: the peak resident memory of headless runs with --capture after 50,
# 200 and 800 frames at 720 x 1280, on the capture's default path (software) and on OpenGL,
# beside the goal (the same within a few MB). Usage: bash scripts/capture-memory.sh GAME
set -uo pipefail
game="${1:?usage: capture-memory.sh GAME}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for renderer in auto opengl; do
  line="--renderer $renderer:"
  first=""
  last=""
  for frames in 50 200 800; do
    rm -rf "$out/data"
    mkdir -p "$out/data"
    kb=$(XDG_DATA_HOME="$out/data" /usr/bin/time -f "%M" "$game" --headless --frames "$frames" --size 720x1280 \
      --renderer "$renderer" --capture "$out/last.png" 2>&1 >/dev/null | tail -1)
    [[ "$kb" =~ ^[0-9]+$ ]] || { echo "FAIL: the $renderer run of $frames frames did not finish"; exit 1; }
    line+=" $frames frames $((kb / 1024)) MB,"
    [[ -z "$first" ]] && first=$kb
    last=$kb
  done
  echo "$line growth $(((last - first) / 1024)) MB from 50 to 800 frames (goal: a few MB)"
done
