/*
 * Turns ciphertext pulled from a source stream into plaintext that Read hands out across calls.
 * Source bytes collect in the inherited 32-byte block, which is deciphered in place once full and
 * appended to a plaintext buffer. That buffer is refilled only after it has been drained, while a
 * partial block carries over from one source read to the next.
 */
#include "media/mgl_decrypt32_input_stream.h"

#include <cstring>

namespace OLBIN {

const BSLClassRecord MGLDecrypt32InputStream::kClassRecord{
    "OLBIN::MGLDecrypt32InputStream", &SSystem::SInputStream::kClassRecord, nullptr};
const BSLClassRecord *MGLDecrypt32InputStream::GetRuntimeClass() const { return &kClassRecord; }
const char *MGLDecrypt32InputStream::GetClassName() const { return kClassRecord.name; }
// The class record names only SInputStream as parent, so the cipher base is tested by hand.
bool MGLDecrypt32InputStream::IsKindOf(const BSLClassRecord *cls) const {
  if (cls == nullptr) return false;
  return cls == &kClassRecord || cls == &MGLSimpleCrypt32Context::kClassRecord ||
         SSystem::SInputStream::IsKindOf(cls);
}
void *MGLDecrypt32InputStream::DynamicCast(const BSLClassRecord *cls) {
  if (cls == nullptr) return nullptr;
  if (cls == &kClassRecord) return this;
  // The cast moves the pointer to the cipher base inside the object; plain `this` would give the
  // wrong address through void *.
  if (cls == &MGLSimpleCrypt32Context::kClassRecord) return static_cast<MGLSimpleCrypt32Context *>(this);
  return SSystem::SInputStream::DynamicCast(cls);
}

void MGLDecrypt32InputStream::AppendBlock(uint32_t bytes) {
  if (plainEnd_ + bytes > sizeof plain_) return;  // cannot happen: 16 blocks per chunk + 1
  std::memcpy(plain_ + plainEnd_, block, bytes);
  plainEnd_ += bytes;
}

uint64_t MGLDecrypt32InputStream::Read(void *buffer, uint64_t n) {
  if (n == 0) return 0;
  auto *out = static_cast<uint8_t *>(buffer);
  uint64_t delivered = 0;
  for (;;) {
    if (plainEnd_ > plainPosition_) {
      uint64_t k = plainEnd_ - plainPosition_;
      if (k > n - delivered) k = n - delivered;
      std::memcpy(out + delivered, plain_ + plainPosition_, k);
      plainPosition_ += k;
      delivered += k;
      if (delivered == n) return delivered;
      continue;
    }
    if (source_ == nullptr || endOfSource_) return delivered;
    uint8_t chunk[512];
    uint64_t r = source_->Read(chunk, sizeof chunk);
    if (r > sizeof chunk) r = sizeof chunk;
    if (r == 0) endOfSource_ = true;
    // Nothing undelivered is lost here. At most 31 carried bytes and 512 new ones make 16 whole
    // blocks, which fit.
    plainEnd_ = 0;
    plainPosition_ = 0;
    if (r > 0) {
      uint64_t used = 0;
      while (used < r) {
        uint64_t piece = 32 - pending;
        if (piece > r - used) piece = r - used;
        std::memcpy(block + pending, chunk + used, piece);
        pending += piece;
        used += piece;
        if (pending == 32) {
          DecryptBlock(8);
          pending = 0;
          AppendBlock(32);
        }
      }
    } else {
      // With 5 bytes left over, (5 + 3) / 4 gives 2 words, so 8 bytes are delivered, 3 of them
      // padding. With none left, nothing is appended and the next pass returns.
      std::memset(block + pending, 0, 32 - pending);
      const auto words = static_cast<uint32_t>((pending + 3) / 4);
      if (words != 0) DecryptBlock(words);
      pending = 0;
      AppendBlock(4 * words);
    }
  }
}

}  // namespace OLBIN
