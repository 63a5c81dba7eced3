#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (AddressSanitizer and
# UndefinedBehaviorSanitizer, by clang) and runs every test through CTest,
# each fuzz target's kept inputs among them. Without arguments it also runs
# the threaded suites under ThreadSanitizer, builds the release configuration
# with the benchmark programs and runs each of those once at its shortest.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Each stage's wall-clock and CPU time (all its processes), printed one line per
# stage when the command ends, also when a stage fails, so that a slow stage
# shows itself.
STAGE_TIMES=()
STAGE=""
# User+system CPU seconds of this shell's finished children, from /proc (the
# shell's own "times" would count a subshell's children only).
children_cpu() {
  local stat fields
  stat="$(cat "/proc/$$/stat")"
  read -r -a fields <<<"${stat##*) }"
  # cutime and cstime: the 16th and 17th fields, 14th and 15th after the name.
  echo $(((fields[13] + fields[14]) / $(getconf CLK_TCK)))
}
end_stage() {
  [ -n "$STAGE" ] || return 0
  STAGE_TIMES+=("$(printf '%-30s %6d s wall-clock %7d s CPU' "$STAGE" $((SECONDS - STAGE_START)) \
    $(($(children_cpu) - STAGE_CPU)))")
  STAGE=""
}
begin_stage() {
  end_stage
  STAGE="$1"
  STAGE_START=$SECONDS
  STAGE_CPU="$(children_cpu)"
}
print_stage_times() {
  end_stage
  [ ${#STAGE_TIMES[@]} -gt 0 ] || return 0
  echo "test: time of each stage"
  printf '  %s\n' "${STAGE_TIMES[@]}"
}
# The release build (by g++) needs no test: without a filter it runs beside
# the tests at the lowest priority, so that it takes the cores while tests wait
# (on the game's real time, a browser or a virtual display) and gives them back
# as soon as a test runs. Its output goes to a log, shown if it fails; its time
# is counted in its own stage, whose wall-clock time is then only the wait for
# its end.
RELEASE_PID=""
RELEASE_LOG="$ROOT/build/release-build.log"
start_release_build() {
  mkdir -p "$ROOT/build"
  # Job control puts the build in a process group of its own, which a failed
  # stage stops whole (cmake, ninja and the compilers).
  set -m
  (renice -n 19 -p "$BASHPID" >/dev/null && build_bench) >"$RELEASE_LOG" 2>&1 &
  RELEASE_PID=$!
  set +m
}
finish() {
  if [ -n "$RELEASE_PID" ]; then
    kill -- -"$RELEASE_PID" 2>/dev/null || true
  fi
  print_stage_times
}
trap finish EXIT

begin_stage "setup"
bash "$ROOT/scripts/setup.sh" --tests
begin_stage "build (ASan+UBSan)"
BUILD="$ROOT/build/test"
cmake -S "$ROOT" -B "$BUILD" -G Ninja "${SANITIZED_COMPILERS[@]}" -DCMAKE_BUILD_TYPE=Debug \
  -DVANTORQ_SANITIZE=address,undefined -DVANTORQ_WERROR=ON \
  -DVANTORQ_SHARED_LIBS=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS"
# Leaks fail a test; CTest hands every test the suppressions of third-party
# allocations (scripts/sanitizers/lsan.supp) and halts at undefined behaviour
# (also when ctest is run by hand).
# The sanitizer's own record of dynamic thread-local blocks (kept by watching
# __tls_get_addr) goes stale with this glibc, and the leak check then reads a
# bogus range and crashes at exit ("Tracer caught signal 11"): it is left off.
# Static thread-local storage, stacks and globals are still scanned.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
[ $# -gt 0 ] || start_release_build
# A filter that matches nothing must fail, not pass with nothing run.
begin_stage "tests (ASan+UBSan)"
(cd "$BUILD" && with_display ctest --output-on-failure --no-tests=error -j "$JOBS" "$@")

# The threaded suites once more under ThreadSanitizer (only when no filter was given).
if [ $# -eq 0 ]; then
  begin_stage "build (TSan)"
  TSAN="$ROOT/build/tsan"
  cmake -S "$ROOT" -B "$TSAN" -G Ninja "${SANITIZED_COMPILERS[@]}" -DCMAKE_BUILD_TYPE=Debug \
    -DVANTORQ_SANITIZE=thread -DVANTORQ_SHARED_LIBS=ON -DVANTORQ_WERROR=ON >/dev/null
  cmake --build "$TSAN" -j "$JOBS" --target vantorq_tsan_tests
  # CTest hands every test these options with the suppressions of
  # uninstrumented libraries (scripts/sanitizers/tsan.supp).
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/scripts/sanitizers/tsan.supp"
  # A label that matches nothing must fail, not pass with nothing run.
  begin_stage "tests (TSan)"
  (cd "$TSAN" && with_display ctest --output-on-failure --no-tests=error -j "$JOBS" -L tsan)

  # The release configuration of the play command (by g++), with the benchmark
  # programs: built (since the tests began); the test suite is not run in it
  # (scripts/test-release.sh does that).
  begin_stage "build (release, benchmarks)"
  status=0
  wait "$RELEASE_PID" || status=$?
  RELEASE_PID=""
  if [ "$status" -ne 0 ]; then
    cat "$RELEASE_LOG" >&2
    echo "test: the release build failed (log: $RELEASE_LOG)" >&2
    exit "$status"
  fi

  # Each benchmark program once at its shortest, so that one that aborts or
  # reports an error fails the command: a minimum time so small that one
  # iteration ends each benchmark, one repetition, and the short run of
  # benchmarks/support/shortrun.h for the benchmarks that state their own
  # length (one iteration, the least warm-up, seconds of play). Its figures
  # mean nothing here (scripts/bench.sh measures); its output goes to a log,
  # shown if it fails.
  begin_stage "benchmarks (one short run)"
  BENCH_LOG="$ROOT/build/bench-short-run.log"
  if ! (export VANTORQ_BENCH_SHORT=1 &&
    run_benchmarks "$RELEASE_BUILD/short-run" --benchmark_min_time=1e-9 \
      --benchmark_repetitions=1) >"$BENCH_LOG" 2>&1; then
    cat "$BENCH_LOG" >&2
    echo "test: a benchmark program failed or reported an error (log: $BENCH_LOG)" >&2
    exit 1
  fi
fi
