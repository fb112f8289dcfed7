#!/usr/bin/env bash
# The game as started: headless for a number of frames it passes the empty first scene,
# "Loading" and "Play", in that order, and the director in "Play" takes the loading screen
# away; the run ends cleanly (the sanitizers see the whole exit).
set -euo pipefail
game="$1"
out="$2"
rm -rf "$out"
mkdir -p "$out/data"
export XDG_DATA_HOME="$out/data"
export ASAN_OPTIONS="detect_leaks=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
log="$out/run.log"
"$game" --headless --frames 120 --log-level log --size 90x160 --capture "$out/last.png" >"$log" 2>&1
steps=$(grep -oE "Scene loaded: (Empty|Loading|Play)|LoadingHandler.DoneAction" "$log" | tr '\n' '|')
want="Scene loaded: Empty|Scene loaded: Loading|LoadingHandler.DoneAction|Scene loaded: Play|"
if [[ "$steps" != "$want" ]]; then
  echo "FAIL: the boot steps were '$steps', not '$want'"
  cat "$log"
  exit 1
fi
# The last frame: no longer the loading screen's navy. Until the screens ship the first pages'
# templates the page change fails and "Play" shows nothing (the clear colour).
corner=$(python3 - "$out/last.png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
pos, idat, width, channels = 8, b"", 0, 4
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b"IHDR":
        width, _, depth, colour = struct.unpack(">IIBB", body[:10])
        channels = {2: 3, 6: 4}[colour]
    elif kind == b"IDAT":
        idat += body
    pos += 12 + length
raw = zlib.decompress(idat)
kind, row = raw[0], bytearray(raw[1:1 + width * channels])
for i in range(len(row)):  # the first row: no row above it
    left = row[i - channels] if i >= channels else 0
    if kind in (1, 4):
        row[i] = (row[i] + left) & 255
    elif kind == 3:
        row[i] = (row[i] + left // 2) & 255
print(*row[4 * channels:4 * channels + 3])
PY
)
read -r red green blue <<<"$corner"
if (( blue > red )); then
  echo "FAIL: the last frame's corner is $corner, still the loading screen's navy"
  exit 1
fi
echo "Boot passed (last frame corner: $corner)"
