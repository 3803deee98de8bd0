/*
 * Enciphers a byte stream in place, one 32-byte block at a time, and sends each full block to the
 * target at once. An incomplete block waits in the inherited cipher state for the next Write or
 * for Flush. A refused block latches the failure, after which Write accepts nothing.
 */
#include "media/mgl_encrypt32_output_stream.h"

#include <cstring>

namespace OLBIN {

const BSLClassRecord MGLEncrypt32OutputStream::kClassRecord{
    "OLBIN::MGLEncrypt32OutputStream", &SSystem::SOutputStream::kClassRecord, nullptr};
const BSLClassRecord *MGLEncrypt32OutputStream::GetRuntimeClass() const { return &kClassRecord; }
const char *MGLEncrypt32OutputStream::GetClassName() const { return kClassRecord.name; }
bool MGLEncrypt32OutputStream::IsKindOf(const BSLClassRecord *cls) const {
  if (cls == nullptr) return false;
  return cls == &kClassRecord || cls == &MGLSimpleCrypt32Context::kClassRecord ||
         SSystem::SOutputStream::IsKindOf(cls);
}
void *MGLEncrypt32OutputStream::DynamicCast(const BSLClassRecord *cls) {
  if (cls == nullptr) return nullptr;
  if (cls == &kClassRecord) return this;
  // The second base has its own address within the object, hence the cast.
  if (cls == &MGLSimpleCrypt32Context::kClassRecord) return static_cast<MGLSimpleCrypt32Context *>(this);
  return SSystem::SOutputStream::DynamicCast(cls);
}

uint64_t MGLEncrypt32OutputStream::Write(const void *data, uint64_t n) {
  if (n == 0 || target_ == nullptr || failed_) return 0;
  const auto *bytes = static_cast<const uint8_t *>(data);
  uint64_t taken = 0;
  while (taken < n) {
    uint64_t piece = 32 - pending;
    if (piece > n - taken) piece = n - taken;
    std::memcpy(block + pending, bytes + taken, piece);
    pending += piece;
    taken += piece;
    if (pending == 32) {
      EncryptBlock(8);
      pending = 0;
      // For a 100-byte write into an empty block, a refusal of the second block comes at taken =
      // 64 and returns 32.
      if (target_->Write(block, 32) < 32) {
        failed_ = true;
        // The bytes of the refused block that came from this call were not delivered.
        return taken >= 32 ? taken - 32 : 0;
      }
    }
  }
  return n;
}

// Meant for the end of the data: 5 pending bytes go out as 8, and anything written afterwards
// would no longer start on the 32-byte boundaries at which the deciphering side cuts its blocks.
int32_t MGLEncrypt32OutputStream::Flush() {
  if (pending < 32) std::memset(block + pending, 0, 32 - pending);
  if (target_ == nullptr) return pending != 0 ? 1 : 0;
  const auto words = static_cast<uint32_t>((pending + 3) / 4);
  if (words != 0) EncryptBlock(words);
  // Cleared even after an earlier refusal, so the pending bytes are dropped, not kept for another
  // try.
  pending = 0;
  if (failed_) return 1;
  if (words != 0 && target_->Write(block, 4u * words) < 4u * words) {
    failed_ = true;
    return 1;
  }
  return 0;
}

}  // namespace OLBIN
