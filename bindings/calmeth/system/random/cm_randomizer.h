// The value of a script "Randomizer": a 32-bit linear congruential generator seeded from the
// clock or from a script's number. (The engine class keeps its historical spelling.)
#pragma once

#include <cstdint>

#include "calmeth/values/object/cm_object.h"

namespace Calmeth {

class CMRondomizer : public CMObject {
  BSL_DECLARE_RUNTIME_CLASS(CMRondomizer)

 public:
  // Seeded from the clock.
  explicit CMRondomizer(CMClass *cls);

  void SeedFromClock();
  void Seed(uint32_t seed);
  // One step, then the new state reduced to range (0: the whole state).
  uint32_t QuickInt(uint32_t range);
  // As QuickInt, stirring in the clock now and then.
  uint32_t Randomize(uint32_t range);
  // One step; the low 24 bits scaled to [0, range).
  double QuickFloat(double range);

  static uint32_t Reduce(uint32_t value, uint32_t range);

  // A copy is seeded from the clock: the state is not copied.
  CMObject *CloneDeep(CMContext *ctx) override;

 private:
  void Step() { state_ = state_ * 251u + 9685387u; }

  uint32_t state_ = 0;
  uint32_t counter_ = 0;
};

}  // namespace Calmeth
