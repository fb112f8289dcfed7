#!/usr/bin/env bash
# The game's command line as a user meets it: each bad line exits 2 with one line naming the
# word, --help exits 0, a headless capture writes a PNG of the chosen size, and with no display
# the game runs headless and says so.
set -euo pipefail
game="$1"
out="$2"
rm -rf "$out"
mkdir -p "$out/data"
export XDG_DATA_HOME="$out/data"
export ASAN_OPTIONS="detect_leaks=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Exit status | arguments | the one line expected on stderr (empty: nothing is checked).
cases=(
  "0|--help|"
  "2|--bogus|tivra-game: unknown option --bogus (see --help)"
  "2|--frames abc|tivra-game: --frames takes a whole number of frames from 1 up, not \"abc\""
  "2|--frames -1|tivra-game: --frames takes a whole number of frames from 1 up, not \"-1\""
  "2|--size 10x|tivra-game: --size takes WIDTHxHEIGHT in pixels, each from 1 to 8192 (e.g. 1080x1920), not \"10x\""
  "2|--headless --capture $out/missing/f.png|tivra-game: --capture: the folder $out/missing does not exist"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r want args line <<<"$entry"
  status=0
  # shellcheck disable=SC2086 # the arguments are split on purpose
  timeout 60 "$game" $args >"$out/stdout" 2>"$out/stderr" || status=$?
  [ "$status" -eq "$want" ] || fail "'$args' exited $status, not $want"
  if [ -n "$line" ]; then
    [ "$(wc -l <"$out/stderr")" -eq 1 ] || fail "'$args' printed $(wc -l <"$out/stderr") lines: $(cat "$out/stderr")"
    [ "$(cat "$out/stderr")" = "$line" ] || fail "'$args' printed '$(cat "$out/stderr")', not '$line'"
    [ ! -s "$out/stdout" ] || fail "'$args' started anyway: $(cat "$out/stdout")"
  fi
done
timeout 60 "$game" --help >"$out/help" 2>&1 || fail "--help failed"
for option in --help --headless --frames --paced --capture --size --log-level --renderer NAME=VALUE; do
  grep -q -- "^  $option" "$out/help" || fail "--help does not list $option"
done

png_size() {
  # PNG header: width and height as big-endian 32-bit numbers at bytes 16 to 23.
  read -r -a b <<<"$(od -An -tu1 -j16 -N8 "$1")"
  echo "$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))x$(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))"
}

# A headless capture at the chosen size.
if timeout 60 "$game" --headless --frames 5 --size 180x320 --capture "$out/f.png" >"$out/capture.log" 2>&1; then
  [ -s "$out/f.png" ] && [ "$(png_size "$out/f.png")" = "180x320" ] ||
    fail "the headless capture is not a 180x320 PNG: $(cat "$out/capture.log")"
else
  fail "the headless capture failed: $(cat "$out/capture.log")"
fi

# Captures are drawn in software unless OpenGL is named: the same state gives the same PNG
# as a run that asks for software.
grep -q "^Drawing offscreen with the software renderer$" "$out/capture.log" ||
  fail "the default capture was not drawn in software: $(cat "$out/capture.log")"
# (On a fresh data folder of its own, as the first run had: a first start takes other steps.)
mkdir -p "$out/data-software"
XDG_DATA_HOME="$out/data-software" timeout 60 "$game" --headless --frames 5 --size 180x320 --renderer software \
  --capture "$out/s.png" >"$out/software.log" 2>&1 || fail "the software capture failed: $(cat "$out/software.log")"
cmp -s "$out/f.png" "$out/s.png" || fail "the default capture differs from the software one"

# A capture that cannot be written: status 1 and the reason, after the run.
mkdir -p "$out/taken.png"
status=0
timeout 60 "$game" --headless --frames 2 --capture "$out/taken.png" >"$out/unwritable.log" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "an unwritable capture exited $status, not 1"
grep -q "^Could not save the last frame to $out/taken.png: a folder has that name$" "$out/unwritable.log" ||
  fail "no reason for the unwritable capture: $(cat "$out/unwritable.log")"

# --log-level verbose shows the lines the default level keeps back.
timeout 60 "$game" --headless --frames 2 >"$out/quiet.log" 2>&1 || fail "the default run failed"
timeout 60 "$game" --headless --frames 2 --log-level verbose >"$out/verbose.log" 2>&1 || fail "the verbose run failed"
[ "$(wc -l <"$out/verbose.log")" -gt "$(wc -l <"$out/quiet.log")" ] ||
  fail "--log-level verbose printed no more than the default"

# No display and no --headless: headless, said in one line, and no window.
if env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 60 "$game" --frames 5 >"$out/nodisplay.log" 2>&1; then
  [ "$(grep -c "No display found: running headless" "$out/nodisplay.log")" -eq 1 ] ||
    fail "no line says the game runs headless: $(cat "$out/nodisplay.log")"
  ! grep -q "Window open" "$out/nodisplay.log" || fail "a window was opened without a display"
else
  fail "the run without a display failed: $(cat "$out/nodisplay.log")"
fi

[ "$failures" -eq 0 ] || exit 1
echo "command line test passed"
