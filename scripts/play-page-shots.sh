#!/usr/bin/env bash
# The play page in every mode and board size at 1080 x 1920 and 1536 x 2048, for review:
# builds the screen harness in the test build (configured by scripts/test.sh), runs its
# PlayPageLayout cases (which also check the board's margins and the tray's rings) and puts
# their thumbnails on one sheet. Prints where the frames and the sheet are.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TIVRA_BUILD:-$root/build/test}"
jobs="${TIVRA_JOBS:-3}"
[ -f "$build/CMakeCache.txt" ] || { echo "no test build in $build (run scripts/test.sh once)" >&2; exit 2; }
cmake --build "$build" -j "$jobs" --target screens_harness_tests screens_contact_sheet
out="$build/test-output/screens/play-page"
rm -rf "$out"
ctest --test-dir "$build" -R 'PlayPageLayout' -j "$jobs" --output-on-failure
"$build/tests/screens/screens_contact_sheet" "$out"
echo "frames: $out"
echo "sheet:  $out/contact_sheet.png"
