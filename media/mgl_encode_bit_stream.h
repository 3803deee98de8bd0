// The writing half of the coders' bit transport: bits are packed into big-endian 32-bit words,
// most significant bit first, gathered in a buffer and handed to an output stream whenever
// the buffer is full and at the final flush.
#pragma once

#include <cstdint>

#include "base/bsl_object.h"

namespace SSystem {
class SOutputStream;
}

namespace OLBIN {

class MGLEncodeBitStream : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(MGLEncodeBitStream)

 public:
  // The buffer holds `bufferSize` bytes (16,384 or 65,536 in the engine).
  explicit MGLEncodeBitStream(uint64_t bufferSize);
  ~MGLEncodeBitStream() override;
  MGLEncodeBitStream(const MGLEncodeBitStream &) = delete;
  MGLEncodeBitStream &operator=(const MGLEncodeBitStream &) = delete;

  // The stream that receives the code; not owned. Attach before the first write.
  void AttachOutputStream(SSystem::SOutputStream *output) { output_ = output; }
  SSystem::SOutputStream *GetOutputStream() const { return output_; }

  // Appends the n (0 to 32) most significant bits of `value`. 0 on success; 1 once the output
  // stream has refused bytes. After a refusal the stream stores nothing more, and every later
  // write and the final flush report 1.
  int32_t WriteBits(uint32_t value, uint32_t n);

  // Completes the last word with zero bits and writes the buffer (also when it is empty).
  // 0 on success, 1 when the output stream accepted fewer bytes or failed earlier.
  int32_t FlushBits();

  // The interleaved gamma code of n (values below 2 write the single bit 0). 0 or 1 as
  // WriteBits.
  int32_t WriteGammaCode(uint32_t n);

  bool HasFailed() const { return failed_; }

 private:
  void StoreWord(uint32_t word);

  uint64_t held_ = 0;      // bits waiting in the register, 0 to 31
  uint64_t register_ = 0;  // waiting bits, right-aligned
  uint64_t bufferSize_;    // a multiple of 4
  uint64_t position_ = 0;  // bytes stored in the buffer
  uint8_t *buffer_;
  SSystem::SOutputStream *output_ = nullptr;
  bool failed_ = false;
};

// Bits of the gamma code of n: 1 for n <= 1, 2k + 1 for a highest set bit k.
uint32_t GammaCodeLength(uint32_t n);

}  // namespace OLBIN
