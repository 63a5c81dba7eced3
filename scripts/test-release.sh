#!/usr/bin/env bash
# Builds the test programs in the release configuration (optimised, without
# sanitizers) and runs every test through CTest once, for faults that only the
# optimiser brings out. Arguments go to ctest. It is not part of test.sh, which
# has to stay short enough for a small machine.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/setup.sh"
BUILD="$ROOT/build/release-tests"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTORQ_WERROR=ON \
  -DVANTORQ_SHARED_LIBS=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS"
# A filter that matches nothing must fail, not pass with nothing run.
(cd "$BUILD" && with_display ctest --output-on-failure --no-tests=error -j "$JOBS" "$@")
