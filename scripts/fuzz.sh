#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs one of them.
#   ./scripts/fuzz.sh                 lists the targets
#   ./scripts/fuzz.sh <target> [s] [option...]
#                                     fuzzes <target> for s seconds (default 60);
#                                     options go to libFuzzer after the defaults,
#                                     e.g. -malloc_limit_mb=64 -rss_limit_mb=512
# New inputs go to a scratch folder; crashes land in build/fuzz/artifacts/.
# Keep an input you fixed as a regression case in the target's corpus folder.
# JOBS=<n> limits the build to n jobs (default: all cores).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
BUILD="$FUZZ_BUILD"
if ! have_fuzz_toolchain; then
  echo "fuzz: clang or its libFuzzer runtime is not installed (scripts/setup.sh --tests)" >&2
  exit 1
fi
configure_fuzzers
if [ $# -eq 0 ]; then
  find "$ROOT/fuzz" -name CMakeLists.txt -exec grep -ho 'vantorq_fuzzer([a-z0-9_]*' {} + |
    sed 's/vantorq_fuzzer(//' | sort
  exit 0
fi
TARGET="$1"
SECONDS_TO_RUN="${2:-60}"
shift $(($# < 2 ? $# : 2))
cmake --build "$BUILD" -j "$JOBS" --target "$TARGET"
PROGRAM="$(find "$BUILD/fuzz" -type f -name "$TARGET" -perm -u+x | head -n1)"
CORPUS="$(find "$ROOT/fuzz" -type d -path "*/corpus/$TARGET" | head -n1)"
SCRATCH="$BUILD/scratch/$TARGET"
mkdir -p "$SCRATCH" "$BUILD/artifacts"
# Undefined behaviour is a finding like a crash: the targets are built to end
# the run at the first report and keep its input; known reports of library
# headers are forgiven, narrowly, when they are compiled
# (scripts/sanitizers/ubsan-ignore.txt).
export UBSAN_OPTIONS="print_stacktrace=1"
"$PROGRAM" -max_total_time="$SECONDS_TO_RUN" -timeout=10 -rss_limit_mb=2048 "$@" \
  -artifact_prefix="$BUILD/artifacts/$TARGET-" "$SCRATCH" ${CORPUS:+"$CORPUS"}
