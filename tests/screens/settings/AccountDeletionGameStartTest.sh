#!/usr/bin/env bash
# The game itself, started three times on one install, headless: a fresh install begins on
# the play page; played past the tutorial with both sound switches off it begins on the main
# menu and keeps them; with "ACCOUNT_DELETED" set (what a completed deletion leaves) the next
# start wipes every preference before the first scene and begins again on the play page with
# the tutorial (which marks itself as seen once more).
set -uo pipefail
game="$1"
out="$2"
rm -rf "$out"
mkdir -p "$out/data"
export XDG_DATA_HOME="$out/data"
export ASAN_OPTIONS="detect_leaks=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fail() {
  echo "FAIL: $1"
  [[ -n "${2:-}" ]] && grep -v "^ >> " "$2" | tail -30
  exit 1
}
start() {  # name
  timeout 100 "$game" --headless --frames 200 --log-level debug --size 90x160 >"$out/$1.log" 2>&1 ||
    fail "the $1 start ended with $?" "$out/$1.log"
}
first_page() { grep -oE "Director.AfterStart: first page [A-Za-z]+" "$out/$1.log" | awk '{print $4}'; }
pref() { sqlite3 "$prefs" "select coalesce((select value from prefs where key='$1'), 'gone')"; }

start fresh
[[ "$(first_page fresh)" == "PlayScene" ]] || fail "a fresh install began on '$(first_page fresh)'" "$out/fresh.log"
prefs="$(find "$out/data" -name prefs.sqlite | head -1)"
[[ -n "$prefs" ]] || fail "the first start left no preference store"
[[ "$(pref IsFirstTutorial)" == "1" ]] || fail "the tutorial was not marked as seen"
device="$(pref DeviceUniqueId)"

sqlite3 "$prefs" "insert or replace into prefs values('Sound.enableBGM', 0, 0);
                  insert or replace into prefs values('Sound.enableSFX', 0, 0)"
start kept
[[ "$(first_page kept)" == "MainScene" ]] || fail "a player past the tutorial began on '$(first_page kept)'" "$out/kept.log"
for key in Sound.enableBGM Sound.enableSFX; do
  [[ "$(pref $key)" == "0" ]] || fail "$key was '$(pref $key)' without a deletion"
done
grep -q "CheckAccountDeletion" "$out/kept.log" && fail "a start without the key wiped" "$out/kept.log"

sqlite3 "$prefs" "insert or replace into prefs values('ACCOUNT_DELETED', 0, 1)"
start deleted
wipe=$(grep -n "SettingPopupHandler.CheckAccountDeletion: every preference deleted" "$out/deleted.log" | head -1 | cut -d: -f1)
scene=$(grep -n "Scene loaded: Empty" "$out/deleted.log" | head -1 | cut -d: -f1)
[[ -n "$wipe" && -n "$scene" && "$wipe" -lt "$scene" ]] || fail "no wipe before the first scene" "$out/deleted.log"
[[ "$(first_page deleted)" == "PlayScene" ]] || fail "after the deletion the start began on '$(first_page deleted)'" "$out/deleted.log"
for key in ACCOUNT_DELETED Sound.enableBGM Sound.enableSFX; do
  [[ "$(pref $key)" == "gone" ]] || fail "$key was '$(pref $key)' after the deletion"
done
[[ "$(pref IsFirstTutorial)" == "1" ]] || fail "the tutorial did not run again"
[[ "$(pref DeviceUniqueId)" != "$device" ]] || fail "the device id survived the deletion"
echo "Account deletion game start passed"
