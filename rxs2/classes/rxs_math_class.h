// The script class Math: numeric functions and constants as static members, and the shared
// xorshift generator of Math.random.
#pragma once

#include <cstdint>

#include "rxs2/core/rxs_native_class.h"

namespace RXS {

struct tRXSXorshiftState {
  uint32_t x = 123456789u, y = 362436069u, z = 521288629u, w = 88675123u;
};

// One for the process; every Math class made reseeds it from the clock.
extern tRXSXorshiftState MathRandomState;

class tRXSNC_Math : public tRXSNativeClass {
 public:
  tRXSNC_Math();
};

}  // namespace RXS
