#!/usr/bin/env bash
# Sets up, builds and starts the game. Arguments go to the game (e.g. --headless, --frames 600).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTIVRA_TESTS=OFF -DTIVRA_BENCH=OFF >/dev/null
cmake --build "$root/build/release" --target tivra-game
exec "$root/build/release/app/tivra-game" "$@"
