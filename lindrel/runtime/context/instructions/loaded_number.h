// A number a load has read (a local's Integer or Real, a number constant), for the step that
// takes it without a temporary of its own.
#pragma once

#include <cstdint>

namespace BVSLegacy {

struct LoadedNumber {
  bool isReal;
  int64_t integer;
  double real;
};

}  // namespace BVSLegacy
