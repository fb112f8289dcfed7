#!/usr/bin/env bash
# Sets up, builds and starts the game. Arguments go to the game (e.g. --headless, --frames 600).
# TIVRA_JOBS sets the build's parallel jobs (default: every core). TIVRA_RUN_PROGRAMS names a
# folder that already holds tivra-game and tivra-backend: they are started as they are, with
# no set-up and no build (the script's own test).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The local back-end beside the game: on 47315 (a free port when that one is taken),
# ready within 10 s, its origin handed to the game in TIVRA_BACKEND_ORIGIN, stopped by
# its own process id when the game exits. Without it the game runs offline.
backend_pid=""
start_backend() {
    local program="$1" out port deadline=$((SECONDS + 10))
    out="$(mktemp)"
    for port in 47315 0; do
        "$program" --port "$port" --settings "$root/assets/backend/settings.json" \
            --settings "$root/assets/security.settings.json" >"$out" &
        backend_pid=$!
        while ((SECONDS < deadline)) && kill -0 "$backend_pid" 2>/dev/null; do
            if grep -q '^tivra-backend listening on ' "$out"; then
                TIVRA_BACKEND_ORIGIN="$(sed -n 's/^tivra-backend listening on //p' "$out" | head -n 1)"
                export TIVRA_BACKEND_ORIGIN
                rm -f "$out"
                return 0
            fi
            sleep 0.1
        done
        stop_backend
    done
    rm -f "$out"
    echo "run.sh: the local back-end did not start; the game runs offline" >&2
}
stop_backend() {
    if [[ -n "$backend_pid" ]]; then
        kill "$backend_pid" 2>/dev/null || true
        wait "$backend_pid" 2>/dev/null || true
        backend_pid=""
    fi
}
# The game is asked for its usage.
asks_for_help() {
    local word
    for word in "$@"; do
        if [[ "$word" == "--help" || "$word" == "-h" ]]; then return 0; fi
    done
    return 1
}

programs="${TIVRA_RUN_PROGRAMS:-}"
if [[ -z "$programs" ]]; then
    bash "$root/scripts/setup.sh"
    jobs="${TIVRA_JOBS:-$(nproc)}"
    cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTIVRA_TESTS=OFF -DTIVRA_BENCH=OFF >/dev/null
    cmake --build "$root/build/release" -j "$jobs" --target tivra-game tivra-backend
    programs="$root/build/release/app"
fi
game="$programs/tivra-game"

# Usage and refused command lines end with the game alone: the back-end would only make its
# database in the player's data folder for nothing. The game settles its command line before
# it starts anything and a refused word wins over --help, so "--help ARGS" answers 0 exactly
# when the game takes ARGS, and starts nothing either way.
if asks_for_help "$@" || ! "$game" --help "$@" >/dev/null 2>&1; then
    exec "$game" "$@"
fi
trap stop_backend EXIT
start_backend "$programs/tivra-backend"
"$game" "$@"
