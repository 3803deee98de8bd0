/*
 * Enciphers written data into a target file behind a header that is stored twice: provisionally by
 * Open, to reserve its place, and again by Close, once the plaintext length is known. Write fills
 * the cipher's 32-byte block, and each enciphered block joins a queue that goes to the target in
 * batches. The target therefore has to support seeking back to the header.
 */
#include "media/mgl_encrypt32_file_writer.h"

#include <cstring>

BSL_IMPLEMENT_RUNTIME_CLASS(OLBIN::MGLEncrypt32FileWriter, "OLBIN::MGLEncrypt32FileWriter",
                            SSystem::SFileInterface)

namespace OLBIN {

// The result of Close is lost here; a caller that needs it must call Close first.
MGLEncrypt32FileWriter::~MGLEncrypt32FileWriter() { Close(); }

int32_t MGLEncrypt32FileWriter::Open(SSystem::SFileInterface *target, bool ownsTarget,
                                     const wchar_t *key) {
  Close();
  target_ = target;
  ownsTarget_ = ownsTarget;
  failed_ = false;
  // A fresh header keeps the previous file's length out of this one.
  header_ = Encrypt32FileHeader{};
  if (target_ == nullptr) return 1;
  headerPosition_ = target_->GetPosition();
  cipher_.SetKeyString(key);
  header_.decryptKey = cipher_.GenerateKey();
  uint8_t bytes[Encrypt32FileHeader::kSize];
  header_.Store(bytes);
  if (target_->Write(bytes, sizeof bytes) < sizeof bytes) {
    if (ownsTarget_) delete target_;
    // Without a target, a later Close leaves the file alone.
    target_ = nullptr;
    ownsTarget_ = false;
    return 1;
  }
  return 0;
}

bool MGLEncrypt32FileWriter::WriteQueued(uint64_t n) {
  uint64_t count = n;
  uint8_t *bytes = queue_.PeekRead(count);
  if (count == 0) return true;
  uint64_t written = target_->Write(bytes, count);
  if (written > count) written = count;
  // What the target took leaves the queue, so nothing is ever written twice.
  queue_.ConsumeRead(static_cast<int64_t>(written));
  return written == count;
}

uint64_t MGLEncrypt32FileWriter::Write(const void *buffer, uint64_t count) {
  if (count == 0 || target_ == nullptr || failed_) return 0;
  const auto *bytes = static_cast<const uint8_t *>(buffer);
  uint64_t accepted = 0;
  while (accepted < count) {
    uint64_t piece = 32 - cipher_.pending;
    if (piece > count - accepted) piece = count - accepted;
    std::memcpy(cipher_.block + cipher_.pending, bytes + accepted, piece);
    cipher_.pending += piece;
    // The length counts plaintext, not the padded ciphertext, so a reader can tell where the data
    // ends.
    header_.plainLength += piece;
    accepted += piece;
    if (cipher_.pending < 32) continue;
    cipher_.EncryptBlock(8);
    cipher_.pending = 0;
    queue_.Write(cipher_.block, 32);
    while (queue_.GetLength() >= kBatchSize) {
      if (!WriteQueued(kBatchSize)) {
        // The bytes of this block still count as accepted, since their ciphertext stays in the
        // queue and Close tries it again.
        failed_ = true;
        return accepted;
      }
    }
  }
  return accepted;
}

int32_t MGLEncrypt32FileWriter::Close() {
  int32_t result = failed_ ? 1 : 0;
  if (target_ != nullptr) {
    // The block still holds the previous block's ciphertext past the pending bytes, so it is
    // cleared before enciphering. With 5 bytes pending, 2 words (8 bytes) are queued, while the
    // header counts 5.
    std::memset(cipher_.block + cipher_.pending, 0, 32 - cipher_.pending);
    const auto words = static_cast<uint32_t>((cipher_.pending + 3) / 4);
    if (words != 0) cipher_.EncryptBlock(words);
    cipher_.pending = 0;
    if (words != 0) queue_.Write(cipher_.block, 4u * words);
    if (!WriteQueued(queue_.GetLength())) result = 1;
    // Taken after the last data is written, so that a target the caller keeps is left positioned
    // behind the file rather than behind the header.
    const uint64_t end = target_->GetPosition();
    target_->Seek(static_cast<int64_t>(headerPosition_), SSystem::SeekBegin);
    uint8_t bytes[Encrypt32FileHeader::kSize];
    header_.Store(bytes);
    // The position is checked first because after a failed seek the header would land on other
    // data.
    if (target_->GetPosition() != headerPosition_ ||
        target_->Write(bytes, sizeof bytes) < sizeof bytes) {
      result = 1;
    }
    target_->Seek(static_cast<int64_t>(end), SSystem::SeekBegin);
    if (ownsTarget_) delete target_;
  }
  target_ = nullptr;
  ownsTarget_ = false;
  failed_ = false;
  // Drops whatever the target refused, so it cannot end up in the next file.
  queue_.ReleaseBlocks();
  return result;
}

}  // namespace OLBIN
