// Widths of naked integers: the storage code of a range and a value cut to a range as C cuts
// it. Naked variables are memory, so a value put into one keeps the low bytes of its type.
#pragma once

#include <cstdint>
#include <cstring>

#include "lindrel/runtime/numbers/bvs_integer.h"

namespace BVSConversions {

// Any of bits 32 to 62: a 64-bit range.
inline bool IsWideRange(std::int64_t range) {
  return (static_cast<std::uint64_t>(range) & 0x7FFFFFFF00000000ull) != 0;
}

// The value cut to the range as C does: unsigned ranges mask, signed ones sign-extend from
// their width, Boolean is all ones for any non-zero value; 64-bit ranges keep the value.
inline std::int64_t CutToRange(std::int64_t value, std::int64_t range) {
  const auto bits = static_cast<std::uint64_t>(range);
  if (IsWideRange(range)) return value;
  if (range == BVSInteger::kBoolean) return value != 0 ? -1 : 0;
  const auto v = static_cast<std::uint64_t>(value);
  if ((bits >> 63) == 0) return static_cast<std::int64_t>(v & bits);
  const std::uint64_t magnitude = bits & 0x7FFFFFFFFFFFFFFFull;  // e.g. 0x7F for Int8
  const std::uint64_t width = magnitude + 1;                       // 0x80: the sign bit
  const std::uint64_t low = v & (width * 2 - 1);
  return static_cast<std::int64_t>((low ^ width) - width);
}

// The naked storage code of an integer range: 4 for 64 bits, 15/16, 13/14, 11/12, 10 Boolean.
inline std::int32_t RangeStorageCode(std::int64_t range) {
  const auto bits = static_cast<std::uint64_t>(range);
  const std::int32_t sign = static_cast<std::int32_t>(bits >> 63);
  if ((bits & 0x7FFFFFFF00000000ull) != 0) return 4;
  if ((bits & 0xFFFF0000ull) != 0) return 16 - sign;
  if ((bits & 0xFF00ull) != 0) return 14 - sign;
  if ((bits & 0xFFull) != 0) return 12 - sign;
  return 10;
}

// A Real as naked code tests it: its register's 64 bits against zero, so -0.0 and NaN are true.
inline bool NakedRealTruth(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits != 0;
}

// Int8 to Uint32: the codes whose values a store cuts to fewer than 64 bits.
inline bool IsNarrowStorageCode(std::int32_t code) { return code >= 11 && code <= 16; }

}  // namespace BVSConversions
