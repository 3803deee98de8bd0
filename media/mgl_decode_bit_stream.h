// The reading half of the coders' bit transport: code arrives as big-endian 32-bit words whose
// bits are taken from the most significant bit down, pulled from an input stream one buffer at
// a time. Every entropy decoder reads through one of these.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"

namespace SSystem {
class SInputStream;
}

namespace OLBIN {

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
  int32_t ReadGammaCode();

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
