#!/usr/bin/env bash
# The game's consent road, headless on unpaced frames, on a fresh data folder: the terms
# alert answered OK by the headless presenter, the UMP form (EEA) answered through the script
# driver, the TCF values written and the Firebase consent listener told, then the main menu;
# the next start asks neither; outside the EEA the form is not required.
set -uo pipefail
game="$1"
out="$2"
rm -rf "$out"
mkdir -p "$out/eea" "$out/other"
export ASAN_OPTIONS="detect_leaks=0"
fail() {
  echo "FAIL: $1"
  [[ -n "${2:-}" ]] && cat "$2"
  exit 1
}
expect() {  # file, text...
  local log="$1"
  shift
  for text in "$@"; do grep -qF -- "$text" "$log" || fail "no \"$text\" in $log" "$log"; done
}
run() {  # data folder, locale, script, log
  XDG_DATA_HOME="$1" LANG="$2" timeout 100 "$game" --headless --log-level log --size 90x160 --script "$3" >"$4" 2>&1
}
menu="GameSceneEvent.PublishOnDidEnter"

printf 'wait 3\ntap ConsentButton\nwait 4\nquit\n' >"$out/answer.txt"
run "$out/eea" de_DE.UTF-8 "$out/answer.txt" "$out/first.log" || fail "the first start ended with $?" "$out/first.log"
expect "$out/first.log" 'DesktopExt alert "Notice"' "Load the initial consent request form for the user." \
  "Show success" "Firebase :: OnChangeConsent : Agreed" "$menu"
tcf=$(find "$out/eea" -name tcf_default_preferences.json | head -1)
[[ -n "$tcf" ]] || fail "no TCF values were written"
grep -qF '"IABTCF_PurposeConsents":{"type":"string","value":"1111111111"}' "$tcf" || fail "purpose consents: $(cat "$tcf")"

printf 'wait 4\nquit\n' >"$out/wait.txt"
run "$out/eea" de_DE.UTF-8 "$out/wait.txt" "$out/second.log" || fail "the second start ended with $?" "$out/second.log"
expect "$out/second.log" "ConsentStatus is Obtained" "BeginCmp :: Obtained" "$menu"
grep -qF 'DesktopExt alert "Notice"' "$out/second.log" && fail "the terms were asked again" "$out/second.log"

run "$out/other" en_US.UTF-8 "$out/wait.txt" "$out/other.log" || fail "the start outside the EEA ended with $?" "$out/other.log"
expect "$out/other.log" "ConsentStatus is NotRequired" "BeginCmp :: NotRequired" "$menu"
echo "Consent game passed"
