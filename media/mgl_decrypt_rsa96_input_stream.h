// Deciphers RSA96 while reading from a source: 12-byte cipher blocks become 11 plain bytes.
// An incomplete block at the end of the source is dropped.
#pragma once

#include <cstdint>

#include "media/rsa96_crypt_context.h"
#include "system/file/s_input_stream.h"

namespace OLBIN {

class MGLDecryptRSA96InputStream : public SSystem::SInputStream, public RSA96CryptContext {
  BSL_DECLARE_RUNTIME_CLASS(MGLDecryptRSA96InputStream)

 public:
  static constexpr uint32_t kPlainBuffer = 132;
  static constexpr uint32_t kCipherBuffer = 144;

  explicit MGLDecryptRSA96InputStream(SSystem::SInputStream *source) : source_(source) {}
  ~MGLDecryptRSA96InputStream() override = default;

  // Bytes delivered: n, fewer at the end of the source; 0 without a source or a key pair.
  uint64_t Read(void *buffer, uint64_t n) override;

 private:
  SSystem::SInputStream *source_;  // not owned
  uint8_t cipher_[kCipherBuffer] = {};
  uint8_t plain_[kPlainBuffer] = {};
  uint64_t cipherCount_ = 0;
  uint64_t plainAvailable_ = 0;
  uint64_t plainPosition_ = 0;
  bool endOfSource_ = false;
};

}  // namespace OLBIN
