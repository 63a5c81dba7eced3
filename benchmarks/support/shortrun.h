#pragma once
// The short run: with VANTORQ_BENCH_SHORT set (to anything but "" or "0")
// every benchmark runs once and as briefly as it can while still doing its
// work, its warm-up cut to the least, so that the test command sees a program
// that aborts or a benchmark that reports an error without paying for a
// measurement. Its figures mean nothing. Without the variable (scripts/bench.sh)
// every length stays as the benchmark states it.
//
// A benchmark's own length would override the command line's shortest one,
// so it is stated through these:
//   BENCHMARK(BM_Frame)->MinTime(bench::MinTime(2.0));
//   BENCHMARK(BM_Load)->Iterations(bench::Iterations(10));
//   const int warmUpFrames = bench::Shortened(60, 1);  // any count or time

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

namespace vantorq::bench {

inline bool ShortRun() {
  static const bool on = [] {
    const char* value = std::getenv("VANTORQ_BENCH_SHORT");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
  }();
  return on;
}

// `normal`, or `inShortRun` in a short run.
template <typename T>
T Shortened(T normal, T inShortRun) {
  return ShortRun() ? inShortRun : normal;
}

// A fixed iteration count: `n`, one (or `inShortRun`) in a short run.
inline benchmark::IterationCount Iterations(benchmark::IterationCount n,
                                            benchmark::IterationCount inShortRun = 1) {
  return Shortened(n, inShortRun);
}

// A minimum time in seconds. In a short run it is so small that the first
// iteration, which takes any time at all, ends the benchmark.
inline double MinTime(double seconds) { return Shortened(seconds, 1e-9); }

}  // namespace vantorq::bench
