#!/usr/bin/env bash
# Builds the benchmark programs in Release and runs each one, printing its figures.
# Arguments go to every benchmark program, e.g. --benchmark_filter=Render.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/setup.sh"
BUILD="$ROOT/build/bench"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVANTORQ_BUILD_TESTS=OFF -DVANTORQ_BUILD_BENCHMARKS=ON -DVANTORQ_WERROR=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS"
while read -r program; do
  [ -n "$program" ] || continue
  echo "== $(basename "$program")"
  (cd "$ROOT" && with_display "$program" "$@")
done <"$BUILD/benchmarks.txt"
