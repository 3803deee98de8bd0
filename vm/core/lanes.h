// Lane arithmetic on one 64-bit register: 8 byte, 4 word or 2 dword lanes, lane 0 in the
// lowest bits. Lanes travel as unsigned values; signed views are made by sign extension, and
// all products and sums are formed in 64-bit types so nothing overflows.
#pragma once

#include <cstdint>

namespace BVSMovena2 {

template <int Bits>
constexpr uint64_t LaneMask() {
  return Bits == 64 ? ~uint64_t{0} : (uint64_t{1} << Bits) - 1;
}
template <int Bits>
constexpr uint64_t GetLane(uint64_t value, int i) {
  return (value >> (i * Bits)) & LaneMask<Bits>();
}
template <int Bits>
constexpr int64_t SignedLane(uint64_t lane) {
  return static_cast<int64_t>(lane << (64 - Bits)) >> (64 - Bits);
}
template <int Bits>
constexpr uint64_t PutLane(uint64_t value, int i, uint64_t lane) {
  const uint64_t mask = LaneMask<Bits>() << (i * Bits);
  return (value & ~mask) | ((lane << (i * Bits)) & mask);
}
// Every lane i of the result is op(lane i of a, lane i of b).
template <int Bits, class Op>
constexpr uint64_t MapLanes(uint64_t a, uint64_t b, Op op) {
  uint64_t result = 0;
  for (int i = 0; i < 64 / Bits; ++i) result = PutLane<Bits>(result, i, op(GetLane<Bits>(a, i), GetLane<Bits>(b, i)));
  return result;
}
constexpr int64_t Clamp(int64_t value, int64_t low, int64_t high) {
  return value < low ? low : (value > high ? high : value);
}
template <int Bits>
constexpr int64_t SignedMin() {
  return -(int64_t{1} << (Bits - 1));
}
template <int Bits>
constexpr int64_t SignedMax() {
  return (int64_t{1} << (Bits - 1)) - 1;
}

}  // namespace BVSMovena2
