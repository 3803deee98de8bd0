#include "media/mgl_decode_bit_stream.h"

#include <cstring>

#include "system/file/s_input_stream.h"

BSL_IMPLEMENT_RUNTIME_CLASS(OLBIN::MGLDecodeBitStream, "OLBIN::MGLDecodeBitStream", BSLObject)

namespace OLBIN {

MGLDecodeBitStream::MGLDecodeBitStream(SSystem::SInputStream *input, uint64_t bufferSize)
    : bufferSize_(bufferSize < 4 ? 4 : (bufferSize + 3) & ~uint64_t{3}),
      buffer_(new uint8_t[bufferSize_]),
      read_(buffer_),
      input_(input) {}

MGLDecodeBitStream::~MGLDecodeBitStream() { delete[] buffer_; }

void MGLDecodeBitStream::Clear() {
  held_ = 0;
  window_ = 0;
  bytesLeft_ = 0;
  read_ = buffer_;
  exhausted_ = false;
}

void MGLDecodeBitStream::FillBuffer() {
  read_ = buffer_;
  bytesLeft_ = 0;
  if (exhausted_ || input_ == nullptr) {
    exhausted_ = true;
    return;
  }
  // Streams may hand over less than asked before their end; only 0 ends the input.
  uint64_t count = 0;
  while (count < bufferSize_) {
    const uint64_t got = input_->Read(buffer_ + count, bufferSize_ - count);
    if (got == 0) break;
    count += got < bufferSize_ - count ? got : bufferSize_ - count;
  }
  if (count == 0) {
    exhausted_ = true;
    return;
  }
  // A short final read is completed with zero bytes to whole words.
  const uint64_t rounded = (count + 3) & ~uint64_t{3};
  std::memset(buffer_ + count, 0, rounded - count);
  bytesLeft_ = rounded;
}

void MGLDecodeBitStream::LoadWord() {
  window_ |= static_cast<uint64_t>(BigEndianWordAt(read_)) << (32 - held_);
  read_ += 4;
  bytesLeft_ -= 4;
  held_ += 32;
}

bool MGLDecodeBitStream::Refill() {
  if (held_ == 0 && bytesLeft_ == 0) FillBuffer();
  TopUp();
  return held_ != 0;
}

uint32_t MGLDecodeBitStream::ReadBits(uint32_t n) {
  if (n == 0) return 0;
  if (n > 32) n = 32;
  uint64_t value = 0;
  uint32_t got = 0;
  while (got < n) {
    if (held_ == 0 && !Refill()) break;
    const uint32_t take = n - got < held_ ? n - got : held_;
    value = (value << take) | (window_ >> (64 - take));
    Drop(take);
    got += take;
  }
  return static_cast<uint32_t>(value);
}

uint32_t MGLDecodeBitStream::ReadBitsPaddedSlow(uint32_t n, uint32_t *missing) {
  *missing = 0;
  if (n == 0) return 0;
  if (n > 32) n = 32;
  uint64_t value = 0;
  uint32_t got = 0;
  while (got < n) {
    if (held_ == 0 && !Refill()) {
      *missing = n - got;
      return static_cast<uint32_t>(value << (n - got));
    }
    const uint32_t take = n - got < held_ ? n - got : held_;
    value = (value << take) | (window_ >> (64 - take));
    Drop(take);
    got += take;
  }
  return static_cast<uint32_t>(value);
}

int32_t MGLDecodeBitStream::ReadGammaCodeSlow() {
  // Bit by bit: only codes that run past the loaded bits or the signed range come here.
  const int32_t first = ReadBit();
  if (first < 0) return 0;
  if (first == 0) return 1;
  uint32_t base = 2;
  uint32_t accumulator = 0;
  for (;;) {
    const int32_t data = ReadBit();
    if (data < 0) return 0;
    accumulator = accumulator * 2 + static_cast<uint32_t>(data);
    const int32_t flag = ReadBit();
    if (flag < 0) return 0;
    if (flag == 0) return static_cast<int32_t>(base + accumulator);
    // One more pair would describe a value that does not fit the signed result.
    if (base >= 0x40000000u) return 0;
    base *= 2;
  }
}

}  // namespace OLBIN
