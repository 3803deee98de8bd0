// fuzz-libs: ruxal_scenario_runner
// The scenario kernel from bytes: the input is run as a module, read as a saved kernel state
// and loaded as a kernel's object-stream body, each in a host of its own stepped a bounded
// number of times (tests/fuzz/scenario_kernel_input.h). Seeds: tools/make_scenario_fuzz_seeds.py;
// dictionary: scenario_kernel.dict (element and attribute names of the commands and the
// saved state).
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/scenario_kernel_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1 << 16) return 0;
  fuzz_scenario::RunScenarioInput(data, size);
  return 0;
}
