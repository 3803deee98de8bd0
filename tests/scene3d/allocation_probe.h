// The largest single request to operator new while a probe is alive: malformed counts must
// not make a reader reserve more than the bytes it was given.
#pragma once

#include <cstddef>

namespace scene_test {

class AllocationProbe {
 public:
  AllocationProbe();
  ~AllocationProbe();
  AllocationProbe(const AllocationProbe &) = delete;
  AllocationProbe &operator=(const AllocationProbe &) = delete;
  size_t Largest() const;
};

}  // namespace scene_test
