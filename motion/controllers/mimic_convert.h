// Number conversions shared by the controllers.
#pragma once

#include <cmath>
#include <cstdint>

namespace motion {

// f32 to i32 truncating toward zero; NaN gives 0 and values beyond the range the nearest end.
inline int32_t FloatToInt32(float x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483648.0f) return INT32_MAX;
  if (x <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(x);
}

}  // namespace motion
