/*
 * Presents an encrypted source as a seekable plain file. Open reads the header and prepares the
 * cipher; Seek then only moves position_, and Read does the work through two caches, a window of
 * encrypted bytes and one decrypted 32-byte block. Both caches are tagged with their plain
 * offsets, so they stay valid across seeks and are refilled only when position_ leaves them.
 */
#include "media/mgl_decrypt32_file.h"

#include <cstring>
#include <limits>

BSL_IMPLEMENT_RUNTIME_CLASS(OLBIN::MGLDecrypt32File, "OLBIN::MGLDecrypt32File", SSystem::SFileInterface)

namespace OLBIN {

MGLDecrypt32File::~MGLDecrypt32File() { Release(); }

void MGLDecrypt32File::Release() {
  if (ownsSource_ && source_ != nullptr) delete source_;
  source_ = nullptr;
  ownsSource_ = false;
}

void MGLDecrypt32File::ResetCaches() {
  position_ = 0;
  windowBase_ = 0;
  windowLength_ = 0;
  plainLength_ = 0;
  plainBase_ = 0;
}

// Caps the unsigned header length so that signed position arithmetic works: a stored 2^63 becomes
// 2^63 - 1.
int64_t MGLDecrypt32File::PlainLength() const {
  if (source_ == nullptr) return 0;
  const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  return static_cast<int64_t>(header_.plainLength < limit ? header_.plainLength : limit);
}

int32_t MGLDecrypt32File::Open(SSystem::SFileInterface *source, bool ownsSource, const wchar_t *key) {
  Release();
  ResetCaches();
  header_ = Encrypt32FileHeader{};
  source_ = source;
  ownsSource_ = ownsSource;
  uint8_t bytes[Encrypt32FileHeader::kSize];
  if (source_ == nullptr || source_->Read(bytes, sizeof bytes) < sizeof bytes) {
    // An owned source is deleted on failure too, so the caller must not use it after passing
    // ownership.
    Release();
    return 1;
  }
  header_.Load(bytes);
  // Plain offset 0 lies here, just past the header, wherever in the source the header began.
  dataStart_ = source_->GetPosition();
  cipher_.SetKeyString(key);
  cipher_.SetDecryptKey(header_.decryptKey);
  return 0;
}

uint64_t MGLDecrypt32File::GetLength() { return source_ != nullptr ? header_.plainLength : 0; }

uint64_t MGLDecrypt32File::Seek(int64_t offset, int32_t origin) {
  const int64_t length = PlainLength();
  int64_t base;
  switch (origin) {
    case SSystem::SeekBegin: base = 0; break;
    case SSystem::SeekCurrent: base = position_; break;
    case SSystem::SeekEnd: base = length; break;
    default: return static_cast<uint64_t>(position_);
  }
  int64_t target;
  if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : length;
  if (target < 0) target = 0;
  if (target > length) target = length;
  position_ = target;
  return static_cast<uint64_t>(position_);
}

uint64_t MGLDecrypt32File::Read(void *buffer, uint64_t count) {
  if (count == 0) return 0;
  auto *out = static_cast<uint8_t *>(buffer);
  const int64_t length = PlainLength();
  uint64_t delivered = 0;
  for (;;) {
    if (!(plainBase_ <= position_ && position_ < plainBase_ + plainLength_)) {
      if (position_ < windowBase_ || position_ >= windowBase_ + windowLength_) {
        if (source_ == nullptr) return delivered;
        windowBase_ = position_ - position_ % kWindowAlignment;
        // Emptied before the seek, so that a failed one cannot leave the old length paired with
        // the new base.
        windowLength_ = 0;
        const uint64_t at = dataStart_ + static_cast<uint64_t>(windowBase_);
        source_->Seek(static_cast<int64_t>(at), SSystem::SeekBegin);
        if (window_.size() < static_cast<size_t>(kWindowSize)) window_.assign(kWindowSize, 0);
        if (source_->GetPosition() == at) {
          uint64_t got = source_->Read(window_.data(), kWindowSize);
          if (got > static_cast<uint64_t>(kWindowSize)) got = kWindowSize;
          windowLength_ = static_cast<int64_t>(got);
        }
      }
      const int64_t r = position_ - windowBase_;
      if (r < 0 || r >= windowLength_) return delivered;
      const int64_t blockOffset = r - r % 32;
      plainBase_ = windowBase_ + blockOffset;
      // The last block may be partial. With length 100, window base 0 and position 70, a read of
      // 40 takes 26 bytes from block 64, then 4 from block 96, and returns 30.
      plainLength_ = length - plainBase_ < 32 ? length - plainBase_ : 32;
      if (plainLength_ <= 0) {
        plainLength_ = 0;
        return delivered;
      }
      std::memcpy(cipher_.block, window_.data() + blockOffset, 32);
      cipher_.DecryptBlock(8);
      cipher_.pending = 0;
      std::memcpy(plain_, cipher_.block, 32);
    }
    uint64_t k = static_cast<uint64_t>(plainBase_ + plainLength_ - position_);
    if (k > count - delivered) k = count - delivered;
    std::memcpy(out + delivered, plain_ + (position_ - plainBase_), k);
    position_ += static_cast<int64_t>(k);
    delivered += k;
    if (delivered == count || position_ >= length) return delivered;
  }
}

SSystem::SFileInterface *MGLDecrypt32File::Duplicate() {
  auto *copy = new MGLDecrypt32File();
  if (source_ == nullptr) return copy;
  SSystem::SFileInterface *source = source_->Duplicate();
  if (source == nullptr) {
    delete copy;
    return nullptr;
  }
  copy->source_ = source;
  copy->ownsSource_ = true;
  copy->header_ = header_;
  copy->dataStart_ = dataStart_;
  // The key string is not kept, so the prepared key state is copied instead. The position and
  // caches are not carried over, and the copy owns its duplicated source even where this file only
  // borrows its own.
  copy->cipher_.keyCrc = cipher_.keyCrc;
  std::memcpy(copy->cipher_.key, cipher_.key, sizeof cipher_.key);
  copy->cipher_.multiplier = cipher_.multiplier;
  return copy;
}

}  // namespace OLBIN
