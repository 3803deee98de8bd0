#include "media/mgl_encrypt32_file_writer.h"

#include <cstring>

BSL_IMPLEMENT_RUNTIME_CLASS(OLBIN::MGLEncrypt32FileWriter, "OLBIN::MGLEncrypt32FileWriter",
                            SSystem::SFileInterface)

namespace OLBIN {

MGLEncrypt32FileWriter::~MGLEncrypt32FileWriter() { Close(); }

int32_t MGLEncrypt32FileWriter::Open(SSystem::SFileInterface *target, bool ownsTarget,
                                     const wchar_t *key) {
  Close();
  target_ = target;
  ownsTarget_ = ownsTarget;
  failed_ = false;
  header_ = Encrypt32FileHeader{};
  if (target_ == nullptr) return 1;
  headerPosition_ = target_->GetPosition();
  cipher_.SetKeyString(key);
  header_.decryptKey = cipher_.GenerateKey();
  uint8_t bytes[Encrypt32FileHeader::kSize];
  header_.Store(bytes);
  if (target_->Write(bytes, sizeof bytes) < sizeof bytes) {
    if (ownsTarget_) delete target_;
    target_ = nullptr;
    ownsTarget_ = false;
    return 1;
  }
  return 0;
}

void MGLEncrypt32FileWriter::Append(const uint8_t *bytes, uint64_t n) {
  queue_.insert(queue_.end(), bytes, bytes + n);
}

void MGLEncrypt32FileWriter::Consume(uint64_t n) {
  queueHead_ += n;
  if (queueHead_ >= queue_.size()) {
    queue_.clear();
    queueHead_ = 0;
  } else if (queueHead_ >= kBatchSize) {
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(queueHead_));
    queueHead_ = 0;
  }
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
    header_.plainLength += piece;
    accepted += piece;
    if (cipher_.pending < 32) continue;
    cipher_.EncryptBlock(8);
    cipher_.pending = 0;
    Append(cipher_.block, 32);
    while (Queued() >= kBatchSize) {
      const uint64_t written = target_->Write(queue_.data() + queueHead_, kBatchSize);
      // What the target took is gone from the queue, so nothing is ever written twice.
      Consume(written < kBatchSize ? written : kBatchSize);
      if (written < kBatchSize) {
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
    std::memset(cipher_.block + cipher_.pending, 0, 32 - cipher_.pending);
    const auto words = static_cast<uint32_t>((cipher_.pending + 3) / 4);
    if (words != 0) cipher_.EncryptBlock(words);
    cipher_.pending = 0;
    if (words != 0) Append(cipher_.block, 4u * words);
    const uint64_t queued = Queued();
    if (target_->Write(queue_.data() + queueHead_, queued) < queued) result = 1;
    const uint64_t end = target_->GetPosition();
    target_->Seek(static_cast<int64_t>(headerPosition_), SSystem::SeekBegin);
    uint8_t bytes[Encrypt32FileHeader::kSize];
    header_.Store(bytes);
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
  std::vector<uint8_t>().swap(queue_);
  queueHead_ = 0;
  return result;
}

}  // namespace OLBIN
