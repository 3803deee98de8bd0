// The soft clamp of the physics outputs: slope 1.15 at 0, bounded by ±40.
#pragma once

#include <cmath>

namespace motion {

inline float SoftClamp(float v) { return atanf(v * 0.045160394f) / 0.039269909f; }

}  // namespace motion
