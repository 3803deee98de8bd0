// Enciphers with the 32-bit word cipher on its way to a target stream: whole 32-byte blocks go
// out as they fill; the last partial block goes out as whole words, zero-padded, at Flush.
// The stream writes no header or length of its own.
#pragma once

#include <cstdint>

#include "media/mgl_simple_crypt32_context.h"
#include "system/file/s_output_stream.h"

namespace OLBIN {

class MGLEncrypt32OutputStream : public SSystem::SOutputStream, public MGLSimpleCrypt32Context {
  BSL_DECLARE_RUNTIME_CLASS(MGLEncrypt32OutputStream)

 public:
  explicit MGLEncrypt32OutputStream(SSystem::SOutputStream *target) : target_(target) {}
  // Neither flushes nor releases the target.
  ~MGLEncrypt32OutputStream() override = default;

  // Bytes accepted: n, or fewer when the target refused a block (the stream then refuses
  // everything after it). Without a target nothing is accepted.
  uint64_t Write(const void *data, uint64_t n) override;

  // Enciphers and writes the pending bytes as whole words. 0, or 1 when the target refused
  // bytes now or earlier, or there is no target for pending bytes.
  int32_t Flush();

  void AttachTarget(SSystem::SOutputStream *target) { target_ = target; }
  bool HasFailed() const { return failed_; }

 private:
  SSystem::SOutputStream *target_;  // not owned
  bool failed_ = false;
};

}  // namespace OLBIN
