// Reading operand bytes and moving values between registers and their bit patterns. The
// callers have tested that the bytes lie inside the code segment.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace BVSMovena2 {

// Two bytes as a little-endian 16-bit value: the first byte in the low half.
inline uint32_t ReadU16(const uint8_t *p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline uint32_t ReadU32(const uint8_t *p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
// imm32 sign-extended to 64 bits, as every instruction that meets a 64-bit value uses it.
inline uint64_t ReadImm32(const uint8_t *p) {
  return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(ReadU32(p))));
}
inline uint64_t ReadU64(const uint8_t *p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline void WriteU64(uint8_t *p, uint64_t v) { std::memcpy(p, &v, 8); }

inline double AsDouble(uint64_t bits) { return std::bit_cast<double>(bits); }
inline uint64_t DoubleBits(double value) { return std::bit_cast<uint64_t>(value); }
inline float AsFloat(uint32_t bits) { return std::bit_cast<float>(bits); }
inline uint32_t FloatBits(float value) { return std::bit_cast<uint32_t>(value); }

// a + b and a * b keeping the operands in this order. Where both are NaNs the result is the
// first one's (quieted) on x86, and a compiler may swap the operands of a commutative operation
// wherever that suits its registers; fixed here, single steps and the runs that hold values in
// host registers give the same payload.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
inline double AddInOrder(double a, double b) {
  asm("addsd %1, %0" : "+x"(a) : "xm"(b));
  return a;
}
inline double MultiplyInOrder(double a, double b) {
  asm("mulsd %1, %0" : "+x"(a) : "xm"(b));
  return a;
}
#else
inline double AddInOrder(double a, double b) { return a + b; }
inline double MultiplyInOrder(double a, double b) { return a * b; }
#endif

// All ones for true, 0 for false: what comparisons leave.
inline uint64_t Truth(bool value) { return value ? ~uint64_t{0} : 0; }

}  // namespace BVSMovena2
