// Deciphers the 32-bit word cipher while reading from a source: the source is pulled 512
// bytes at a time, whole blocks are deciphered as they fill, and at the end of the source the
// last partial block is zero-padded to whole words and deciphered.
#pragma once

#include <cstdint>

#include "media/mgl_simple_crypt32_context.h"
#include "system/file/s_input_stream.h"

namespace OLBIN {

class MGLDecrypt32InputStream : public SSystem::SInputStream, public MGLSimpleCrypt32Context {
  BSL_DECLARE_RUNTIME_CLASS(MGLDecrypt32InputStream)

 public:
  explicit MGLDecrypt32InputStream(SSystem::SInputStream *source) : source_(source) {}
  ~MGLDecrypt32InputStream() override = default;

  // Bytes delivered: n, fewer at the end of the source, 0 without a source.
  uint64_t Read(void *buffer, uint64_t n) override;

 private:
  void AppendBlock(uint32_t bytes);

  SSystem::SInputStream *source_;  // not owned
  uint8_t plain_[544] = {};        // 17 blocks
  uint64_t plainEnd_ = 0;
  uint64_t plainPosition_ = 0;
  bool endOfSource_ = false;
};

}  // namespace OLBIN
