#!/usr/bin/env bash
# scripts/run.sh as a newcomer meets it, on the programs already built (TIVRA_RUN_PROGRAMS) and
# a throwaway data folder: --help and a refused option reach the game alone, start no back-end
# and leave the data folder empty; an accepted line starts the back-end beside the game and
# stops it after; TIVRA_JOBS reaches the build.
set -euo pipefail
root="$1"
game="$2"
out="$3"
rm -rf "$out"
mkdir -p "$out/data" "$out/programs" "$out/bin"
export XDG_DATA_HOME="$out/data"
export ASAN_OPTIONS="detect_leaks=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The real game beside a back-end that only notes each start (and its process id) and says it
# listens; run.sh stops it by that id.
ln -s "$game" "$out/programs/tivra-game"
cat >"$out/programs/tivra-backend" <<EOF
#!/usr/bin/env bash
echo "\$\$" >>"$out/backend-starts"
echo "tivra-backend listening on http://127.0.0.1:9"
exec sleep 60
EOF
chmod +x "$out/programs/tivra-backend"
export TIVRA_RUN_PROGRAMS="$out/programs"

# Exit status | arguments | the one line expected on stderr (empty: nothing is checked).
cases=(
  "0|--help|"
  "0|--headless -h|"
  "2|--bogus|tivra-game: unknown option --bogus (see --help)"
  "2|--help --frames abc|tivra-game: --frames takes a whole number of frames from 1 up, not \"abc\""
)
for entry in "${cases[@]}"; do
  IFS='|' read -r want args line <<<"$entry"
  status=0
  # shellcheck disable=SC2086 # the arguments are split on purpose
  timeout 60 bash "$root/scripts/run.sh" $args >"$out/stdout" 2>"$out/stderr" || status=$?
  [ "$status" -eq "$want" ] || fail "'$args' exited $status, not $want: $(cat "$out/stderr")"
  if [ -n "$line" ]; then
    [ "$(cat "$out/stderr")" = "$line" ] || fail "'$args' printed '$(cat "$out/stderr")', not '$line'"
  else
    grep -q '^Usage: tivra-game' "$out/stdout" || fail "'$args' printed no usage: $(cat "$out/stdout")"
  fi
  [ ! -e "$out/backend-starts" ] || fail "'$args' started the back-end"
  rm -f "$out/backend-starts"
  [ -z "$(ls -A "$out/data")" ] || fail "'$args' wrote into the data folder: $(ls -R "$out/data")"
done

# An accepted line: the back-end starts once and is gone when the game is.
status=0
timeout 60 bash "$root/scripts/run.sh" --headless --frames 1 --size 9x16 >"$out/run.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the headless run exited $status: $(cat "$out/run.log")"
if [ "$(wc -l <"$out/backend-starts" 2>/dev/null || echo 0)" -ne 1 ]; then
  fail "the back-end was not started once beside the game"
elif kill -0 "$(cat "$out/backend-starts")" 2>/dev/null; then
  kill "$(cat "$out/backend-starts")"
  fail "the back-end was left running"
fi

# TIVRA_JOBS limits the build: a stand-in cmake notes what it is asked.
cat >"$out/bin/cmake" <<EOF
#!/usr/bin/env bash
echo "\$*" >>"$out/cmake.log"
EOF
chmod +x "$out/bin/cmake"
PATH="$out/bin:$PATH" TIVRA_JOBS=3 timeout 60 env -u TIVRA_RUN_PROGRAMS bash "$root/scripts/run.sh" --help \
  >/dev/null 2>&1 || true
grep -q -- "--build .* -j 3 " "$out/cmake.log" 2>/dev/null ||
  fail "TIVRA_JOBS=3 did not reach the build: $(cat "$out/cmake.log" 2>/dev/null)"

[ "$failures" -eq 0 ] || exit 1
echo "run script test passed"
