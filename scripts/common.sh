# Shared settings of the build scripts; sourced, not run.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Build jobs: all cores unless the caller sets JOBS (e.g. JOBS=3 on a shared
# machine).
JOBS="${JOBS:-$(nproc)}"
# One ccache for every clone of the project on this machine.
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=true
# A file that loads a precompiled header (clang's sanitized builds) is cached
# only with pch_defines.
export CCACHE_SLOPPINESS=pch_defines,time_macros

# The release build. play.sh builds and runs its game; test.sh builds all of
# it with the benchmark programs (so that neither stops compiling unnoticed;
# an optimised file costs about half of a sanitized one, so the benchmarks are
# not built in the sanitized tree) and runs each of those once at its
# shortest, and bench.sh runs them for their figures.
RELEASE_BUILD="$ROOT/build/release"
configure_release() {
  cmake -S "$ROOT" -B "$RELEASE_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVANTORQ_BUILD_TESTS=OFF -DVANTORQ_WERROR=ON "$@" >/dev/null
}
build_release() {
  configure_release
  cmake --build "$RELEASE_BUILD" -j "$JOBS" --target vantorq
}
build_bench() {
  configure_release -DVANTORQ_BUILD_BENCHMARKS=ON
  cmake --build "$RELEASE_BUILD" -j "$JOBS"
}
# Runs each benchmark program of the release build (build_bench) once, from
# the repository's root, all under one virtual display when there is none (a
# display of its own would cost each program about half a second):
#   run_benchmarks <results folder> [arguments for every program]
# Each program's figures go to the screen and as JSON into the folder (made
# afresh), then scripts/benchsummary.py prints one line per stated target.
# Fails when a program fails, a benchmark reports an error or a target name is
# stated twice; a missed target does not fail.
run_benchmarks() {
  if [ -z "${DISPLAY:-}" ]; then
    with_display bash -c 'source "$0" && run_benchmarks "$@"' "$ROOT/scripts/common.sh" "$@"
    return
  fi
  local results="$1" failed=0 program name
  shift
  rm -rf "$results"
  mkdir -p "$results"
  while read -r program; do
    [ -n "$program" ] || continue
    name="$(basename "$program")"
    echo "== $name"
    if ! (cd "$ROOT" && with_display "$program" --benchmark_out="$results/$name.json" \
      --benchmark_out_format=json "$@"); then
      echo "bench: $name failed" >&2
      failed=1
    fi
  done <"$RELEASE_BUILD/benchmarks.txt"
  echo "== targets"
  python3 "$ROOT/scripts/benchsummary.py" "$results"/*.json || failed=1
  return "$failed"
}

# The sanitized builds of the test command are compiled by clang: with the
# sanitizers and without optimisation it compiles this code in about half the
# time g++ takes, and its AddressSanitizer build then also builds each fuzz
# target with libFuzzer. The game itself (play.sh, the release stage of
# test.sh, test-release.sh) is built by g++.
SANITIZED_COMPILERS=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)

# The clang build of the libFuzzer targets that fuzz.sh runs (coverage for
# everything of ours, optimised).
FUZZ_BUILD="$ROOT/build/fuzz"
# clang with its libFuzzer runtime (clang, libclang-rt-14-dev).
have_fuzz_toolchain() {
  command -v clang++ >/dev/null &&
    [ -f "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]
}
configure_fuzzers() {
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$FUZZ_BUILD" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTORQ_BUILD_TESTS=OFF -DVANTORQ_BUILD_FUZZERS=ON \
    -DVANTORQ_WERROR=ON >/dev/null
}

# Runs a command under a virtual X server when there is no display.
with_display() {
  if [ -n "${DISPLAY:-}" ]; then
    "$@"
  else
    # Nobody sees the virtual display: no message box may wait there.
    # -noreset: by default the server resets whenever its last client leaves,
    # and drops a client that connects in that moment (a test program then
    # fails to open the display, or its next write meets a closed socket).
    # Tests start and end programs all the time, so that moment comes often.
    VANTORQ_NO_DIALOGS=1 xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$@"
  fi
}
