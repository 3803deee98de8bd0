// Operand reading for the legacy instructions. Every read is checked against the end of the
// code image: a read that would pass it fails and leaves the instruction pointer at the start
// of the cut operand. Control transfers are checked the same way: a target must name a byte
// of the code. Offsets are added in 64 bits, so no jump wraps around the 32-bit pointer.
#pragma once

#include <cstdint>
#include <cstring>

namespace BVSLegacy {

class CodeReader {
 public:
  CodeReader(const uint8_t *code, uint32_t length, uint32_t &ip)
      : code_(code), length_(code != nullptr ? length : 0), ip_(ip) {}

  bool Byte(uint8_t &v) { return Take(&v, 1); }
  bool SignedByte(int8_t &v) { return Take(&v, 1); }
  bool Int16(int16_t &v) { return Take(&v, 2); }
  bool UInt16(uint16_t &v) { return Take(&v, 2); }
  bool Int32(int32_t &v) { return Take(&v, 4); }
  bool UInt32(uint32_t &v) { return Take(&v, 4); }
  bool Int64(int64_t &v) { return Take(&v, 8); }
  bool Double(double &v) { return Take(&v, 8); }
  // Skips n bytes.
  bool Skip(uint32_t n) {
    if (!Fits(n)) return false;
    ip_ += n;
    return true;
  }
  // n UTF-16 units (2n bytes, unaligned): where they start.
  bool Units(uint32_t n, const uint8_t *&bytes) {
    const uint64_t size = uint64_t{n} * 2;
    if (size > length_ || ip_ > length_ - size) return false;
    bytes = code_ + ip_;
    ip_ += static_cast<uint32_t>(size);
    return true;
  }
  // The byte at the instruction pointer, not consumed.
  bool Peek(uint8_t &v) const {
    if (!Fits(1)) return false;
    v = code_[ip_];
    return true;
  }

  uint32_t Position() const { return ip_; }
  // The address `offset` bytes from the instruction pointer, when it names a byte of the code.
  bool RelativeTarget(int32_t offset, uint32_t &target) const {
    const int64_t at = int64_t{ip_} + offset;
    if (at < 0 || at >= int64_t{length_}) return false;
    target = static_cast<uint32_t>(at);
    return true;
  }

 private:
  bool Fits(uint32_t n) const { return n <= length_ && ip_ <= length_ - n; }
  // In line wherever it is read from: a call of its own costs more than its body, and whether
  // the compiler inlines it on its own shifts with the size of whatever else it inlines.
  [[gnu::always_inline]] bool Take(void *out, uint32_t n) {
    if (!Fits(n)) return false;
    std::memcpy(out, code_ + ip_, n);
    ip_ += n;
    return true;
  }

  const uint8_t *code_;
  uint32_t length_;
  uint32_t &ip_;
};

}  // namespace BVSLegacy
