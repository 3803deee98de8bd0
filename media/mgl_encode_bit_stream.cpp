/*
 * Packs values of varying bit length into 32-bit words and passes them to an output stream one
 * full buffer at a time. WriteBits gathers bits in a 64-bit register, and StoreWord moves each
 * completed word into the buffer. The first refused write latches a failure that later calls
 * report. FlushBits must end the sequence, or the last bits and buffered words never leave.
 */
#include "media/mgl_encode_bit_stream.h"

#include "system/file/s_output_stream.h"

BSL_IMPLEMENT_RUNTIME_CLASS(OLBIN::MGLEncodeBitStream, "OLBIN::MGLEncodeBitStream", BSLObject)

namespace OLBIN {

// Rounding up to a multiple of 4 (5 becomes 8) lets StoreWord check for a full buffer after
// storing, as a word always fits.
MGLEncodeBitStream::MGLEncodeBitStream(uint64_t bufferSize)
    : bufferSize_(bufferSize < 4 ? 4 : (bufferSize + 3) & ~uint64_t{3}),
      buffer_(new uint8_t[bufferSize_]) {}

MGLEncodeBitStream::~MGLEncodeBitStream() { delete[] buffer_; }

void MGLEncodeBitStream::StoreWord(uint32_t word) {
  // After a refusal position_ can equal the buffer size, so another store would run past the end.
  if (failed_) return;
  uint8_t *p = buffer_ + position_;
  p[0] = static_cast<uint8_t>(word >> 24);
  p[1] = static_cast<uint8_t>(word >> 16);
  p[2] = static_cast<uint8_t>(word >> 8);
  p[3] = static_cast<uint8_t>(word);
  position_ += 4;
  if (position_ < bufferSize_) return;
  const uint64_t written = output_ != nullptr ? output_->Write(buffer_, position_) : 0;
  if (written < position_) {
    failed_ = true;  // the buffer keeps its bytes and takes no more
    return;
  }
  position_ = 0;
}

int32_t MGLEncodeBitStream::WriteBits(uint32_t value, uint32_t n) {
  if (n > 32) n = 32;
  if (n == 0) return failed_ ? 1 : 0;
  const uint64_t bits = static_cast<uint64_t>(value) >> (32 - n);
  // At most 31 waiting bits and 32 new ones share the register, so none is lost. With 30 held and
  // 5 added, a word leaves and 3 bits stay.
  register_ = (register_ << n) | bits;
  held_ += n;
  if (held_ >= 32) {
    held_ -= 32;
    StoreWord(static_cast<uint32_t>(register_ >> held_));
    register_ &= (uint64_t{1} << held_) - 1;
  }
  return failed_ ? 1 : 0;
}

int32_t MGLEncodeBitStream::FlushBits() {
  if (held_ > 0) {
    // Three waiting bits 101 go out as 0xA0000000.
    StoreWord(static_cast<uint32_t>(register_ << (32 - held_)));
    held_ = 0;
    register_ = 0;
  }
  if (failed_) return 1;
  const uint64_t written = output_ != nullptr ? output_->Write(buffer_, position_) : 0;
  if (output_ == nullptr || written < position_) {
    failed_ = true;
    return 1;
  }
  position_ = 0;
  return 0;
}

int32_t MGLEncodeBitStream::WriteGammaCode(uint32_t n) {
  if (n < 2) return WriteBits(0, 1);
  const uint32_t k = 31 - static_cast<uint32_t>(__builtin_clz(n));
  // For n = 5 (binary 101), k is 2 and the code is 10110. Up to k = 15 the code has at most 31
  // bits and fits one WriteBits call; longer ones go out below in pairs, with the same bits.
  if (k <= 15) {
    // 1, then each bit below the highest followed by its flag (1 while more follow).
    uint32_t code = 1;
    for (int32_t i = static_cast<int32_t>(k) - 1; i >= 0; --i) {
      code = (code << 1) | ((n >> i) & 1);
      code = (code << 1) | (i > 0 ? 1u : 0u);
    }
    const uint32_t length = 2 * k + 1;
    return WriteBits(code << (32 - length), length);
  }
  int32_t result = 0;
  for (int32_t i = static_cast<int32_t>(k) - 1; i >= 0; --i) {
    const uint32_t pair = 0x80000000u | (((n >> i) & 1) << 30);
    result |= WriteBits(pair, 2);
  }
  result |= WriteBits(0, 1);
  return result;
}

uint32_t GammaCodeLength(uint32_t n) {
  // This also keeps 0 away from __builtin_clz, whose result is undefined for it.
  if (n <= 1) return 1;
  return 2 * (31 - static_cast<uint32_t>(__builtin_clz(n))) + 1;
}

}  // namespace OLBIN
