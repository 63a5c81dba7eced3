#!/usr/bin/env bash
# Installs what is missing, builds a release build and runs the game from the
# repository root. Arguments are passed on to the game.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/setup.sh"
build_release
cd "$ROOT"
with_display "$RELEASE_BUILD/bin/vantorq" "$@"
