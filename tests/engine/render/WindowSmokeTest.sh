#!/usr/bin/env bash
# The game in a real window under a virtual X server: it opens the window, renders frames,
# saves its last frame and quits on request. Never skipped: xvfb and xauth are listed
# packages (scripts/packages.txt), so a missing xvfb-run is a failure.
set -euo pipefail
game="$1"
out="$2"
rm -rf "$out"
mkdir -p "$out/data"
fail() {
  echo "FAIL: $*"
  for log in "$out"/*.log; do [ -f "$log" ] && { echo "--- $log"; cat "$log"; }; done
  exit 1
}
command -v xvfb-run >/dev/null || fail "xvfb-run is missing (bash scripts/setup.sh installs xvfb)"
export XDG_DATA_HOME="$out/data"
# GL drivers loaded by SDL are unloaded before LeakSanitizer's exit check, so their
# allocations show up without a module to match in tests/lsan.supp: leak checking is off
# for the game process here (the renderer's own code is leak-checked by its unit tests).
export ASAN_OPTIONS="detect_leaks=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
screen=(-s "-screen 0 1280x1024x24")

# A fixed number of frames, then the last frame saved as PNG.
timeout 120 xvfb-run -a "${screen[@]}" "$game" --frames 30 --capture "$out/frame.png" >"$out/frames.log" 2>&1 ||
  fail "the game did not exit cleanly after 30 frames"
grep -q "Window open:" "$out/frames.log" || fail "no window was opened"
grep -q "Saved the last frame" "$out/frames.log" || fail "the last frame was not saved"
[ -s "$out/frame.png" ] || fail "no PNG written"
# PNG header: width and height as big-endian 32-bit numbers at bytes 16 to 23.
read -r -a size <<<"$(od -An -tu1 -j16 -N8 "$out/frame.png")"
width=$(((size[0] << 24) | (size[1] << 16) | (size[2] << 8) | size[3]))
height=$(((size[4] << 24) | (size[5] << 16) | (size[6] << 8) | size[7]))
[ "$width" -gt 0 ] && [ "$height" -gt "$width" ] || fail "unexpected frame size ${width} x ${height}"

# Runs until asked to quit: SIGTERM ends the frame loop in order and the exit code is 0.
timeout 120 xvfb-run -a "${screen[@]}" bash -c 'echo $$ >"$1/game.pid"; exec "$2"' _ "$out" "$game" \
  >"$out/quit.log" 2>&1 &
runner=$!
for _ in $(seq 1 600); do
  grep -q "Window open:" "$out/quit.log" 2>/dev/null && break
  sleep 0.1
done
grep -q "Window open:" "$out/quit.log" || { kill "$runner" 2>/dev/null || true; fail "no window for the quit run"; }
sleep 0.5
kill -TERM "$(cat "$out/game.pid")"
status=0
wait "$runner" || status=$?
[ "$status" -eq 0 ] || fail "the game exited with $status after SIGTERM"
echo "window smoke test passed (${width} x ${height})"
