#!/usr/bin/env bash
# The game as started: headless for a number of frames it passes the empty first scene,
# "Loading" and "Play", in that order, and the director in "Play" takes the loading screen
# away; the run ends cleanly (the sanitizers see the whole exit). Nothing is read from the
# assets before their root is set.
set -euo pipefail
game="$1"
out="$2"
rm -rf "$out"
mkdir -p "$out/data"
export XDG_DATA_HOME="$out/data"
export ASAN_OPTIONS="detect_leaks=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
log="$out/run.log"
"$game" --headless --frames 360 --log-level log --size 90x160 --capture "$out/last.png" >"$log" 2>&1
# Log lines only ("name: text"), not the frames of a stack trace that name the same step.
steps=$(grep -oE "Scene loaded: (Empty|Loading|Play)|LoadingHandler.DoneAction:" "$log" | tr '\n' '|')
want="Scene loaded: Empty|Scene loaded: Loading|LoadingHandler.DoneAction:|Scene loaded: Play|"
if [[ "$steps" != "$want" ]]; then
  echo "FAIL: the boot steps were '$steps', not '$want'"
  cat "$log"
  exit 1
fi
# The kit's busy indicator is read once the assets are there: no start-up line about it.
if grep -E "KitIndicatorWithMessage|no assets root is set" "$log"; then
  echo "FAIL: the start printed the lines above about the kit's indicator or the assets root"
  exit 1
fi
# Every scene has the main camera the popups' slide measures the screen with.
if grep -F "Camera.main is null" "$log"; then
  echo "FAIL: a scene had no main camera"
  exit 1
fi
# The last frame: no longer the loading screen. Either "Play" shows nothing (the clear colour,
# no bluish corner) or the first page is up: the play page's gold free-coins button sits in
# the bottom right. The first page comes after a few seconds of start-up.
verdict=$(python3 - "$out/last.png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
pos, idat, width, height, channels = 8, b"", 0, 0, 4
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b"IHDR":
        width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        channels = {2: 3, 6: 4}[colour]
    elif kind == b"IDAT":
        idat += body
    pos += 12 + length
raw = zlib.decompress(idat)
stride = width * channels
rows, prev, at = [], bytearray(stride), 0
for _ in range(height):
    kind, row = raw[at], bytearray(raw[at + 1:at + 1 + stride])
    at += 1 + stride
    for i in range(stride):
        a = row[i - channels] if i >= channels else 0
        b = prev[i]
        c = prev[i - channels] if i >= channels else 0
        if kind == 1:
            row[i] = (row[i] + a) & 255
        elif kind == 2:
            row[i] = (row[i] + b) & 255
        elif kind == 3:
            row[i] = (row[i] + (a + b) // 2) & 255
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(row)
    prev = row
def px(x, y):
    r = rows[y]
    return r[x * channels], r[x * channels + 1], r[x * channels + 2]
# Gold, also under a popup's dimming (the first run opens the attendance popup over the page,
# and the tutorial's card and dim lie over it: the dimmed gold is about (65, 49, 18)). The hue
# decides; the loading screen's navy is blue-dominant at any brightness.
def warm(p):
    return p[0] > 50 and p[0] > 1.8 * p[2] and p[1] > p[2]
# The free-coins plate (bottom right) or, with the ad banner over the bottom, the coin count's
# icon in the top bar.
gold = any(warm(px(x, y)) for y in range(int(height * 0.85), height) for x in range(int(width * 0.7), width)) or \
    any(warm(px(x, y)) for y in range(0, int(height * 0.12)) for x in range(int(width * 0.5), width))
red, green, blue = px(4, 0)
print("page" if gold else ("clear" if blue <= red else "navy %d %d %d" % (red, green, blue)))
PY
)
if [[ "$verdict" == navy* ]]; then
  echo "FAIL: the last frame's corner is ${verdict#navy }, still the loading screen's navy"
  exit 1
fi
echo "Boot passed (last frame: $verdict)"
