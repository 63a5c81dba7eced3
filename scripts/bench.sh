#!/usr/bin/env bash
# Builds the benchmark programs in Release and runs each one, printing its
# figures, then one summary line per stated target:
#   target <name>: <figure> (want <= <bound>) met|MISSED
# Arguments go to every benchmark program, e.g. --benchmark_filter=Render.
#
# Stating a target (benchmarks/support/benchmarktargets.h): a program declares
# each target once, with its bound, and a benchmark reports it after its
# timing loop:
#   const auto kTarget = vantorq::bench::Target::AtMost("<name>", bound);  // or AtLeast
#   kTarget.Report(state, figure);
#   const auto kTime = vantorq::bench::Target::TimeAtMostMs("<name>", bound);
#   kTime.ReportTime(state);  // the figure is the run's real time per iteration in ms
# The declarations go into each program's JSON context: a declared target no
# run reported is listed as not run. Names are unique across all benchmarks;
# a name stated twice is listed twice and is an error. A benchmark whose work
# did not happen reports SkipWithError instead of a figure.
#
# Exit status: non-zero when a program fails, a benchmark reports an error
# (SkipWithError) or a target name is stated twice. A missed target is
# reported, not fatal: these machines are shared and noisy.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/setup.sh"
build_bench
run_benchmarks "$RELEASE_BUILD/results" "$@"
