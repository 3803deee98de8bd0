// How naked integer values are stored: the width follows the range word (8 bytes for wide
// ranges, then 4, 2, 1; a Boolean is one byte, 0xFF when set), little-endian.
#pragma once

#include <cstdint>

#include "lindrel/runtime/numbers/bvs_integer.h"

namespace declarations {

inline std::uint32_t IntegerStoreWidth(std::int64_t range) {
  const auto r = static_cast<std::uint64_t>(range);
  if ((r & 0x7FFFFFFF00000000ULL) != 0) return 8;
  if ((r & 0xFFFF0000ULL) != 0) return 4;
  if ((r & 0xFF00ULL) != 0) return 2;
  return 1;
}

// Writes the value at `at` when `room` holds it.
inline void StoreInteger(std::uint8_t* at, std::uint64_t room, std::int64_t value, std::int64_t range) {
  if ((static_cast<std::uint64_t>(range) & 0x7FFFFFFFFFFFFFFFULL) == 0) value = value != 0 ? 0xFF : 0;
  const std::uint32_t width = IntegerStoreWidth(range);
  if (width > room) return;
  for (std::uint32_t i = 0; i < width; ++i) at[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
}

}  // namespace declarations
