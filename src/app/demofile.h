// A generator of synthetic message files: invented English texts with a realistic spread of
// groups, colours, lengths and ID order, for the demo and the benchmarks. The same seed gives
// the same records on every machine.
#pragma once

#include <cstdint>
#include <vector>

#include "app/msgfile.h"

namespace vellum {

struct TDemoOptions {
  int32_t Records = 2000;
  uint64_t Seed = 1;
};

// The kept records of a demo file, in file order. IDs mostly ascend; about one in ten is out of
// order and a few repeat an earlier ID. Groups are drawn from about 40 values.
std::vector<TMsg> MakeDemoMessages(const TDemoOptions& Options);

}  // namespace vellum
