// Enciphers with RSA96 on the way to a target stream: 11-byte plain blocks become 12-byte
// cipher blocks, twelve blocks at a time; Flush pads the last block with 0xFF bytes.
#pragma once

#include <cstdint>

#include "media/rsa96_crypt_context.h"
#include "system/file/s_output_stream.h"

namespace OLBIN {

class MGLEncryptRSA96OutputStream : public SSystem::SOutputStream, public RSA96CryptContext {
  BSL_DECLARE_RUNTIME_CLASS(MGLEncryptRSA96OutputStream)

 public:
  static constexpr uint32_t kPlainBuffer = 132;
  static constexpr uint32_t kCipherBuffer = 144;

  explicit MGLEncryptRSA96OutputStream(SSystem::SOutputStream *target) : target_(target) {}
  // Neither flushes nor releases the target.
  ~MGLEncryptRSA96OutputStream() override = default;

  // Bytes accepted: n, or fewer once a block could not be enciphered or sent (no modulus, no
  // target, or the target refused bytes); the stream refuses everything after that.
  uint64_t Write(const void *data, uint64_t n) override;
  // Enciphers and sends what is buffered. 0; 1 when there is no modulus or target for it or
  // the target refused bytes (now or earlier).
  int32_t Flush();

 private:
  SSystem::SOutputStream *target_;  // not owned
  uint8_t plain_[kPlainBuffer] = {};
  uint8_t cipher_[kCipherBuffer] = {};
  uint64_t plainCount_ = 0;
  bool failed_ = false;
};

}  // namespace OLBIN
