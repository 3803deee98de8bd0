// The script class Math.RandomGenerator: a seedable MT19937 whose state saves to a Dictionary.
#pragma once

#include <cstdint>
#include <memory>

#include "rxs2/classes/rxs_mersenne_twister.h"
#include "rxs2/core/rxs_native_class.h"

namespace RXS {

class tRXSNI_RandomGenerator : public iRXSNativeInstance {
 public:
  std::unique_ptr<tRXSMersenneTwister> Generator;

  int32_t Construct(int32_t, tRXSVariant **, iRXSDispatch2 *) override { return Ok; }
  void Invalidate() override {}
  void Destroy() override { delete this; }

  // No argument seeds from the clock; a number from its two 32-bit halves; an object restores
  // a saved state, leaving the generator as it was when the state is refused.
  void Randomize(tRXSVariant **params, int32_t numparams);
};

class tRXSNC_RandomGenerator : public tRXSNativeClass {
 public:
  tRXSNC_RandomGenerator();
  iRXSNativeInstance *MakeNativeInstance() override { return new tRXSNI_RandomGenerator; }
};

}  // namespace RXS
