// The reading half of the coders' bit transport: code arrives as big-endian 32-bit words whose
// bits are taken from the most significant bit down, pulled from an input stream one buffer at
// a time. Every entropy decoder reads through one of these.
#pragma once

#include <array>
#include <cstdint>

#include "base/bsl_object.h"

namespace SSystem {
class SInputStream;
}

namespace OLBIN {

// Rest of a gamma code after its leading 1, when it ends within 8 bits: {value, bits used}.
struct GammaTableEntry {
  int16_t value;
  int8_t length;
};

constexpr std::array<GammaTableEntry, 256> MakeGammaTable() {
  std::array<GammaTableEntry, 256> table{};
  for (uint32_t x = 0; x < 256; ++x) {
    int32_t base = 2;
    int32_t accumulator = 0;
    table[x] = {-1, -1};
    for (int pair = 0; pair < 4; ++pair) {
      const int32_t data = static_cast<int32_t>((x >> (7 - 2 * pair)) & 1);
      const int32_t flag = static_cast<int32_t>((x >> (6 - 2 * pair)) & 1);
      accumulator = accumulator * 2 + data;
      if (flag == 0) {
        table[x] = {static_cast<int16_t>(base + accumulator), static_cast<int8_t>(2 * pair + 2)};
        break;
      }
      base *= 2;
    }
  }
  return table;
}

inline constexpr std::array<GammaTableEntry, 256> kGammaTable = MakeGammaTable();

class MGLDecodeBitStream : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLDecodeBitStream)

 public:
  // `bufferSize` bytes are read from the stream at a time (16,384 or 65,536 in the engine).
  MGLDecodeBitStream(SSystem::SInputStream *input, uint64_t bufferSize);
  ~MGLDecodeBitStream() override;
  MGLDecodeBitStream(const MGLDecodeBitStream &) = delete;
  MGLDecodeBitStream &operator=(const MGLDecodeBitStream &) = delete;

  // The next bit, or -1 once the input is exhausted.
  int32_t ReadBit() {
    if (held_ == 0 && !LoadWord()) return -1;
    const int32_t bit = static_cast<int32_t>(register_ >> 31);
    register_ <<= 1;
    --held_;
    return bit;
  }

  // The next n bits (1 to 32), first bit most significant. When the input ends part-way the
  // bits gathered so far come back unshifted.
  uint32_t ReadBits(uint32_t n);

  // The next n bits (0 to 32) with zero bits standing in for what the input no longer has;
  // `missing` receives how many of them were made up.
  uint32_t ReadBitsPadded(uint32_t n, uint32_t *missing) {
    if (n - 1 < held_ && n <= 32) {
      *missing = 0;
      const uint32_t value = static_cast<uint32_t>(static_cast<uint64_t>(register_) >> (32 - n));
      register_ = n == 32 ? 0 : register_ << n;
      held_ -= n;
      return value;
    }
    return ReadBitsPaddedSlow(n, missing);
  }

  // An interleaved gamma code: a value of 1 or more, or 0 when the input ends inside the code
  // (or the code describes a value beyond 31 bits).
  int32_t ReadGammaCode() {
    // Inline when the register holds the whole code of a value below 32 (9 bits at most).
    if (held_ >= 9) {
      const uint32_t r = register_;
      if ((r & 0x80000000u) == 0) {
        register_ = r << 1;
        held_ -= 1;
        return 1;
      }
      const uint32_t rest = (r >> 23) & 0xFF;
      if ((rest & 0x55) != 0x55) {
        const GammaTableEntry entry = kGammaTable[rest];
        register_ = r << (1 + entry.length);
        held_ -= static_cast<uint64_t>(1 + entry.length);
        return entry.value;
      }
    }
    return ReadGammaCodeSlow();
  }

  // A sign bit and then a gamma code, the way the gamma coder stores a non-zero value: the
  // magnitude (0 when the input ends), with *sign set to the sign bit.
  int32_t ReadSignAndGammaCode(int32_t *sign) {
    if (held_ >= 10) {
      const uint32_t r = register_;
      *sign = static_cast<int32_t>(r >> 31);
      if ((r & 0x40000000u) == 0) {
        register_ = r << 2;
        held_ -= 2;
        return 1;
      }
      const uint32_t rest = (r >> 22) & 0xFF;
      if ((rest & 0x55) != 0x55) {
        const GammaTableEntry entry = kGammaTable[rest];
        register_ = r << (2 + entry.length);
        held_ -= static_cast<uint64_t>(2 + entry.length);
        return entry.value;
      }
    }
    *sign = ReadBit();
    if (*sign < 0) return 0;
    return ReadGammaCodeSlow();
  }

  // For decoders that take bits one at a time from a copy: the unread bits of the register,
  // left-aligned, and how many there are in *count (a word is loaded when none are left; 0
  // only once the input is exhausted). Skip then drops the bits used, at most *count.
  uint32_t PeekRegister(uint32_t *count) {
    if (held_ == 0 && !LoadWord()) {
      *count = 0;
      return 0;
    }
    *count = static_cast<uint32_t>(held_);
    return register_;
  }
  void Skip(uint32_t n) {
    register_ = n >= 32 ? 0 : register_ << n;
    held_ -= n;
  }

  // The input has returned no more bytes and every loaded bit is used.
  bool IsExhausted() const { return exhausted_ && held_ == 0 && bytesLeft_ == 0; }

  SSystem::SInputStream *GetInputStream() const { return input_; }

  // Drops the current word and every buffered byte, so that the next read starts afresh from
  // the input stream (a frame's decoder does this before reading the frame).
  void Clear();
  // Points the stream at another input and clears it.
  void SetInputStream(SSystem::SInputStream *input) {
    input_ = input;
    Clear();
  }

 private:
  // Loads the next word into the register; false when the input is exhausted.
  bool LoadWord();
  void FillBuffer();
  uint32_t ReadBitsPaddedSlow(uint32_t n, uint32_t *missing);
  int32_t ReadGammaCodeSlow();

  uint64_t held_ = 0;       // unread bits in the register, 0 to 32
  uint32_t register_ = 0;   // unread bits, left-aligned
  uint64_t bufferSize_;     // capacity of the byte buffer (a multiple of 4)
  uint64_t bytesLeft_ = 0;  // unread bytes in the buffer (a multiple of 4)
  uint8_t *buffer_;
  const uint8_t *read_;
  SSystem::SInputStream *input_;  // not owned
  bool exhausted_ = false;  // the input returned 0 bytes; it is not asked again
};

}  // namespace OLBIN
