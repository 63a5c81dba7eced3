#!/usr/bin/env bash
# Builds the benchmark programs in Release and runs each one, printing its
# figures, then one summary line per stated target:
#   target <name>: <figure> (want <= <bound>) met|MISSED
# Arguments go to every benchmark program, e.g. --benchmark_filter=Render.
#
# Stating a target (benchmarks/support/benchmarktargets.h): after the timing
# loop a benchmark reports
#   vantorq::bench::TargetAtMost(state, "<name>", figure, bound);
#   vantorq::bench::TargetAtLeast(state, "<name>", figure, bound);
#   vantorq::bench::TimeTargetAtMostMs(state, "<name>", bound);  // its own time
# which become the counters target_<name> with want_max_<name> or
# want_min_<name>, and want_max_ms_<name> (the figure is the run's real time
# per iteration in milliseconds). Names are unique across all benchmarks.
#
# Exit status: non-zero when a program fails or a benchmark reports an error
# (SkipWithError). A missed target is reported, not fatal: these machines are
# shared and noisy.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/setup.sh"
BUILD="$ROOT/build/bench"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVANTORQ_BUILD_TESTS=OFF -DVANTORQ_BUILD_BENCHMARKS=ON -DVANTORQ_WERROR=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS"
RESULTS="$BUILD/results"
rm -rf "$RESULTS"
mkdir -p "$RESULTS"
failed=0
while read -r program; do
  [ -n "$program" ] || continue
  name="$(basename "$program")"
  echo "== $name"
  if ! (cd "$ROOT" && with_display "$program" --benchmark_out="$RESULTS/$name.json" \
    --benchmark_out_format=json "$@"); then
    echo "bench: $name failed" >&2
    failed=1
  fi
done <"$BUILD/benchmarks.txt"

echo "== targets"
python3 "$ROOT/scripts/benchsummary.py" "$RESULTS"/*.json || failed=1
exit "$failed"
