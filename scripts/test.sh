#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test through CTest.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$ROOT/scripts/setup.sh"
BUILD="$ROOT/build/test"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVANTORQ_SANITIZE=address,undefined -DVANTORQ_BUILD_BENCHMARKS=ON -DVANTORQ_WERROR=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS"
# Leaks fail a test; CTest hands every test the suppressions of third-party
# allocations (scripts/sanitizers/lsan.supp).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# A filter that matches nothing must fail, not pass with nothing run.
(cd "$BUILD" && with_display ctest --output-on-failure --no-tests=error -j "$JOBS" "$@")

# The threaded suites once more under ThreadSanitizer (only when no filter was given).
if [ $# -eq 0 ]; then
  TSAN="$ROOT/build/tsan"
  cmake -S "$ROOT" -B "$TSAN" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTORQ_SANITIZE=thread \
    -DVANTORQ_WERROR=ON >/dev/null
  cmake --build "$TSAN" -j "$JOBS" --target vantorq_tsan_tests
  # CTest hands every test these options with the suppressions of
  # uninstrumented libraries (scripts/sanitizers/tsan.supp).
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/scripts/sanitizers/tsan.supp"
  # A label that matches nothing must fail, not pass with nothing run.
  (cd "$TSAN" && with_display ctest --output-on-failure --no-tests=error -j "$JOBS" -L tsan)

  # The release build of the play command: built, not run.
  build_release
fi
