#!/usr/bin/env bash
# Installs what is missing, builds a release build and runs the game from the
# repository root. Arguments are passed on to the game.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/setup.sh"
cmake -S "$ROOT" -B "$ROOT/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTORQ_BUILD_TESTS=OFF >/dev/null
cmake --build "$ROOT/build/release" -j "$JOBS"
cd "$ROOT"
with_display "$ROOT/build/release/bin/vantorq" "$@"
