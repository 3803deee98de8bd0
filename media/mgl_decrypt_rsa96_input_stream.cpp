/*
 * Deciphers a source stream in batches of up to twelve 12-byte blocks and serves Read from the
 * resulting plaintext. Ciphertext is fetched only when no plaintext is left, and bytes short of a
 * whole block wait at the front of the cipher buffer for the next fetch. Every byte of a
 * deciphered block is delivered, so padding added by the enciphering side reaches the caller.
 */
#include "media/mgl_decrypt_rsa96_input_stream.h"

#include <cstring>

namespace OLBIN {

const BSLClassRecord MGLDecryptRSA96InputStream::kClassRecord{
    "OLBIN::MGLDecryptRSA96InputStream", &SSystem::SInputStream::kClassRecord, nullptr};
const BSLClassRecord *MGLDecryptRSA96InputStream::GetRuntimeClass() const { return &kClassRecord; }
const char *MGLDecryptRSA96InputStream::GetClassName() const { return kClassRecord.name; }
// RSA96CryptContext is missing from the record's parent chain and needs its own test here and in
// DynamicCast.
bool MGLDecryptRSA96InputStream::IsKindOf(const BSLClassRecord *cls) const {
  if (cls == nullptr) return false;
  return cls == &kClassRecord || cls == &RSA96CryptContext::kClassRecord ||
         SSystem::SInputStream::IsKindOf(cls);
}
void *MGLDecryptRSA96InputStream::DynamicCast(const BSLClassRecord *cls) {
  if (cls == nullptr) return nullptr;
  if (cls == &kClassRecord) return this;
  if (cls == &RSA96CryptContext::kClassRecord) return static_cast<RSA96CryptContext *>(this);
  return SSystem::SInputStream::DynamicCast(cls);
}

uint64_t MGLDecryptRSA96InputStream::Read(void *buffer, uint64_t n) {
  if (n == 0 || source_ == nullptr || modulus.IsZero()) return 0;
  auto *out = static_cast<uint8_t *>(buffer);
  uint64_t delivered = 0;
  for (;;) {
    if (plainAvailable_ > 0) {
      const uint64_t wanted = n - delivered;
      if (plainAvailable_ >= wanted) {
        std::memcpy(out + delivered, plain_ + plainPosition_, wanted);
        plainAvailable_ -= wanted;
        plainPosition_ += wanted;
        return n;
      }
      std::memcpy(out + delivered, plain_ + plainPosition_, plainAvailable_);
      delivered += plainAvailable_;
      plainAvailable_ = 0;
      plainPosition_ = 0;
    }
    if (endOfSource_) return delivered;
    // Fewer than 12 bytes are ever carried over, so at least 133 are requested and a result of 0
    // means the source has ended, not that the buffer is full.
    uint64_t got = source_->Read(cipher_ + cipherCount_, kCipherBuffer - cipherCount_);
    if (got > kCipherBuffer - cipherCount_) got = kCipherBuffer - cipherCount_;
    if (got == 0) {
      endOfSource_ = true;
      return delivered;
    }
    cipherCount_ += got;
    const auto blocks = static_cast<uint32_t>(cipherCount_ / kCipherBlock);
    // With 30 bytes held, 2 blocks give 22 plain bytes and the last 6 move to the front. Below 12
    // bytes there are no blocks, and the loop fetches again.
    for (uint32_t k = 0; k < blocks; ++k) DecipherBlock(cipher_ + kCipherBlock * k, plain_ + kPlainBlock * k);
    const uint64_t used = static_cast<uint64_t>(kCipherBlock) * blocks;
    std::memmove(cipher_, cipher_ + used, cipherCount_ - used);
    cipherCount_ -= used;
    plainAvailable_ = static_cast<uint64_t>(kPlainBlock) * blocks;
    plainPosition_ = 0;
  }
}

}  // namespace OLBIN
