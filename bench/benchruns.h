// What every benchmark measures with: one clock, and the runs of each side with the report of
// ours beside the reference. "ratio" is always our time over the reference's (best runs),
// "ratio_first" the same for the first runs (on memory the process has not used before), and
// "target" the largest ratio we accept.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace vellum::bench {

// Elapsed (wall) time in seconds, the time a user waits. Processor time would leave out what
// the file benchmarks measure against, the waits of the file system in a read or a write; the
// other programs' turns on a shared machine, which wall time counts too, are what taking the
// best of several runs of each side leaves out.
inline double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The runs of one side: the best, the one least disturbed by the neighbours, the first, and
// the time of all of them.
struct TRuns {
  double First = -1, Best = 0, Total = 0;
  int Count = 0;
  void Add(double Seconds) {
    if (Count++ == 0) First = Best = Seconds;
    Best = std::min(Best, Seconds);
    Total += Seconds;
  }
};

// Reports ours beside the reference: each side's best run in milliseconds (and in nanoseconds
// per row when Rows is given), "ratio", "ratio_first" and "target".
inline void Report(benchmark::State& State, const TRuns& Ours, const TRuns& Reference,
                   double Target, int Rows = 0) {
  State.counters["ours_ms"] = Ours.Best * 1e3;
  State.counters["ref_ms"] = Reference.Best * 1e3;
  if (Rows > 0) {
    State.counters["ours_ns_per_row"] = Ours.Best * 1e9 / Rows;
    State.counters["ref_ns_per_row"] = Reference.Best * 1e9 / Rows;
  }
  State.counters["ratio"] = Ours.Best / Reference.Best;
  State.counters["ratio_first"] = Ours.First / Reference.First;
  State.counters["target"] = Target;
}

}  // namespace vellum::bench
