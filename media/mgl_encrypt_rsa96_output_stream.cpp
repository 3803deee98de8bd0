/*
 * Collects plaintext until 132 bytes are buffered, then enciphers them as twelve blocks and sends
 * the resulting 144 bytes in one write. Write calls Flush for each full buffer, and the caller
 * must call it once more for the remainder. The padding is not recorded anywhere in the output, so
 * the receiver has to learn the true length by other means.
 */
#include "media/mgl_encrypt_rsa96_output_stream.h"

#include <cstring>

namespace OLBIN {

const BSLClassRecord MGLEncryptRSA96OutputStream::kClassRecord{
    "OLBIN::MGLEncryptRSA96OutputStream", &SSystem::SOutputStream::kClassRecord, nullptr};
const BSLClassRecord *MGLEncryptRSA96OutputStream::GetRuntimeClass() const { return &kClassRecord; }
const char *MGLEncryptRSA96OutputStream::GetClassName() const { return kClassRecord.name; }
bool MGLEncryptRSA96OutputStream::IsKindOf(const BSLClassRecord *cls) const {
  if (cls == nullptr) return false;
  return cls == &kClassRecord || cls == &RSA96CryptContext::kClassRecord ||
         SSystem::SOutputStream::IsKindOf(cls);
}
void *MGLEncryptRSA96OutputStream::DynamicCast(const BSLClassRecord *cls) {
  if (cls == nullptr) return nullptr;
  if (cls == &kClassRecord) return this;
  // Returns the address of the RSA96 base, which differs from that of the stream base.
  if (cls == &RSA96CryptContext::kClassRecord) return static_cast<RSA96CryptContext *>(this);
  return SSystem::SOutputStream::DynamicCast(cls);
}

uint64_t MGLEncryptRSA96OutputStream::Write(const void *data, uint64_t n) {
  // A missing target or modulus is not noticed here but in Flush, so up to 131 bytes can be
  // accepted before the failure shows.
  if (n == 0 || failed_) return 0;
  const auto *bytes = static_cast<const uint8_t *>(data);
  uint64_t taken = 0;
  while (taken < n) {
    uint64_t piece = kPlainBuffer - plainCount_;
    if (piece > n - taken) piece = n - taken;
    std::memcpy(plain_ + plainCount_, bytes + taken, piece);
    plainCount_ += piece;
    taken += piece;
    // With 10 bytes already buffered, a 300-byte write fills the buffer at taken = 122 and again
    // at 254. A refusal at the first returns 0, at the second 122.
    if (plainCount_ == kPlainBuffer && Flush() != 0) {
      // The refused buffer's bytes from this call were not delivered.
      return taken >= kPlainBuffer ? taken - kPlainBuffer : 0;
    }
  }
  return n;
}

int32_t MGLEncryptRSA96OutputStream::Flush() {
  if (failed_) return 1;
  // Rounds up: 25 bytes need 3 blocks, so 8 bytes of 0xFF are added and 36 bytes are sent.
  const auto blocks = static_cast<uint32_t>((plainCount_ + kPlainBlock - 1) / kPlainBlock);
  if (blocks == 0) {
    // An empty flush still reaches the target as a zero-length write, whose result is ignored.
    if (target_ != nullptr) target_->Write(cipher_, 0);
    return 0;
  }
  if (target_ == nullptr || modulus.IsZero()) {
    failed_ = true;  // no block can be processed: refuse rather than divide by zero
    plainCount_ = 0;
    return 1;
  }
  std::memset(plain_ + plainCount_, 0xFF, blocks * kPlainBlock - plainCount_);
  for (uint32_t k = 0; k < blocks; ++k) EncipherBlock(plain_ + kPlainBlock * k, cipher_ + kCipherBlock * k);
  plainCount_ = 0;
  const uint64_t size = static_cast<uint64_t>(kCipherBlock) * blocks;
  if (target_->Write(cipher_, size) < size) {
    failed_ = true;
    return 1;
  }
  return 0;
}

}  // namespace OLBIN
