#pragma once
// Stated targets of a benchmark, as counters that scripts/bench.sh reads from
// the program's JSON output and sums up, one line per target:
//   target <name>: <figure> (want <= <bound>) met|MISSED
// A target is declared once at namespace scope of its program, with its name
// (unique among all benchmarks: prefix it with the subject) and bound:
//   const auto kFrame = vantorq::bench::Target::AtMost("explosion_ms", 0.5);
// and reported after the timing loop, from the figures of that run:
//   kFrame.Report(state, figure);
// The declaration goes into the program's JSON context, so the summary also
// names a declared target that no run reported (its benchmark was filtered
// out, failed or never got to report) instead of saying nothing.
//
// A benchmark whose work did not happen (no victim hit, no particle alive)
// reports state.SkipWithError instead of a figure: a cost of nothing done
// must not pass as met.

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

namespace vantorq::bench {

class Target {
 public:
  // The figure must not exceed the bound (a cost, a ratio of costs, a count).
  static Target AtMost(std::string name, double bound) {
    return Target(std::move(name), "want_max_", bound);
  }
  // The figure must reach the bound (a speed-up).
  static Target AtLeast(std::string name, double bound) {
    return Target(std::move(name), "want_min_", bound);
  }
  // The benchmark's own real time per iteration, in milliseconds, must not
  // exceed the bound; the summary takes the figure from the run's timing
  // (report it with ReportTime).
  static Target TimeAtMostMs(std::string name, double bound) {
    return Target(std::move(name), "want_max_ms_", bound);
  }

  void Report(benchmark::State& state, double figure) const {
    state.counters["target_" + name_] = figure;
    state.counters[kind_ + name_] = bound_;
  }
  void ReportTime(benchmark::State& state) const { state.counters[kind_ + name_] = bound_; }

  const std::string& Name() const { return name_; }

 private:
  Target(std::string name, std::string kind, double bound)
      : name_(std::move(name)), kind_(std::move(kind)), bound_(bound) {
    // Context entries are plain text: "<kind> <bound>" under "target:<name>".
    std::ostringstream value;
    value.precision(17);
    value << kind_ << ' ' << bound_;
    benchmark::AddCustomContext("target:" + name_, value.str());
  }

  std::string name_;
  std::string kind_;
  double bound_;
};

}  // namespace vantorq::bench
