/*
 * Shows a range of another file as a file of its own. It keeps no cursor: the underlying file's
 * position is the only one, so whoever moves that file moves this one too. Callers see offsets
 * relative to base_, while the code works with absolute positions inside. After construction the
 * window changes only in length_, and only when it is extensible.
 */
#include "media/s_file_domain_interface.h"

#include <limits>

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SFileDomainInterface, "SSystem::SFileDomainInterface",
                            SSystem::SFileInterface)

namespace SSystem {

SFileDomainInterface::~SFileDomainInterface() {
  if (ownsFile_ && file_ != nullptr) delete file_;
  file_ = nullptr;
}

uint64_t SFileDomainInterface::SeekFileTo(uint64_t position) {
  // Seek takes a signed offset, so a larger position would turn negative; it is cut to INT64_MAX
  // first.
  const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  file_->Seek(static_cast<int64_t>(position < limit ? position : limit), SeekBegin);
  return file_->GetPosition();
}

uint64_t SFileDomainInterface::Read(void *buffer, uint64_t count) {
  if (file_ == nullptr) return 0;
  const uint64_t position = file_->GetPosition();
  const uint64_t end = WindowEnd();
  if (position >= end) return 0;
  const uint64_t remaining = end - position;
  return file_->Read(buffer, count < remaining ? count : remaining);
}

uint64_t SFileDomainInterface::Write(const void *buffer, uint64_t count) {
  if (file_ == nullptr) return 0;
  if (IsExtensible()) {
    const uint64_t written = file_->Write(buffer, count);
    // The position after the write decides the growth: with base_ 100 and length_ 50, ending at
    // 170 makes length_ 70, while ending at 120 leaves it at 50.
    const uint64_t position = file_->GetPosition();
    if (position > base_ && position - base_ > length_) length_ = position - base_;
    return written;
  }
  const uint64_t position = file_->GetPosition();
  const uint64_t end = WindowEnd();
  if (position >= end) return 0;
  const uint64_t remaining = end - position;
  return file_->Write(buffer, count < remaining ? count : remaining);
}

uint64_t SFileDomainInterface::Seek(int64_t offset, int32_t origin) {
  if (file_ == nullptr) return 0;
  const uint64_t reference = origin == SeekCurrent ? file_->GetPosition() : origin == SeekEnd ? WindowEnd() : base_;
  // 128 bits hold any uint64_t plus any int64_t, so the sum cannot wrap before it is clipped. In a
  // fixed window with base_ 100 and length_ 50, offset 80 from the start gives 180, is cut to 150
  // and returns 50.
  const __int128 wanted = static_cast<__int128>(reference) + offset;
  uint64_t target;
  if (wanted <= static_cast<__int128>(base_)) {
    target = base_;
  } else if (wanted > static_cast<__int128>(UINT64_MAX)) {
    target = UINT64_MAX;
  } else {
    target = static_cast<uint64_t>(wanted);
  }
  if (!IsExtensible() && target > WindowEnd()) target = WindowEnd();
  const uint64_t landed = SeekFileTo(target);
  if (landed < base_) return 0;
  if (IsExtensible() && landed - base_ > length_) length_ = landed - base_;
  return landed - base_;
}

uint64_t SFileDomainInterface::GetPosition() {
  if (file_ == nullptr) return 0;
  const uint64_t position = file_->GetPosition();
  return position > base_ ? position - base_ : 0;
}

int32_t SFileDomainInterface::SetEndOfFile() {
  if (file_ == nullptr || !IsExtensible()) return 1;
  const int32_t result = file_->SetEndOfFile();
  const uint64_t position = file_->GetPosition();
  if (position > base_) length_ = position - base_;
  return result;
}

SFileInterface *SFileDomainInterface::Duplicate() {
  if (file_ == nullptr) return new SFileDomainInterface();
  SFileInterface *copy = file_->Duplicate();
  if (copy == nullptr) return nullptr;
  const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  copy->Seek(static_cast<int64_t>(base_ < limit ? base_ : limit), SeekBegin);
  // The new window owns the copy and has its own length_, so later growth of one does not show in
  // the other.
  return new SFileDomainInterface(copy, true, openFlags_, base_, length_);
}

}  // namespace SSystem
