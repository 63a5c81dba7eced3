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
BUILD="$ROOT/build/fuzz"
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is not installed (apt-get install clang libclang-rt-14-dev)" >&2
  exit 1
fi
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTORQ_BUILD_TESTS=OFF -DVANTORQ_BUILD_FUZZERS=ON -DVANTORQ_WERROR=ON >/dev/null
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
# Undefined behaviour is a finding like a crash: the first report ends the run
# and keeps its input. Known reports of library headers are forgiven, narrowly.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$ROOT/scripts/sanitizers/ubsan.supp"
"$PROGRAM" -max_total_time="$SECONDS_TO_RUN" -timeout=10 -rss_limit_mb=2048 "$@" \
  -artifact_prefix="$BUILD/artifacts/$TARGET-" "$SCRATCH" ${CORPUS:+"$CORPUS"}
