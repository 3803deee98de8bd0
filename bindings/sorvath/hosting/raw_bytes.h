// Unaligned loads and stores of plain values in script memory and raw blocks.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#include <cmath>

namespace Sorvath {

template <class T>
T LoadRaw(const uint8_t *at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <class T>
void StoreRaw(uint8_t *at, T value) {
  std::memcpy(at, &value, sizeof value);
}

// Truncation toward zero that stays defined for reals no int64 holds (NaN gives 0).
inline int64_t TruncateToInt64(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

}  // namespace Sorvath
