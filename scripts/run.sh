#!/usr/bin/env bash
# Sets up, builds and starts the game. Arguments go to the game (e.g. --headless, --frames 600).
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

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTIVRA_TESTS=OFF -DTIVRA_BENCH=OFF >/dev/null
cmake --build "$root/build/release" --target tivra-game tivra-backend
trap stop_backend EXIT
start_backend "$root/build/release/app/tivra-backend"
"$root/build/release/app/tivra-game" "$@"
