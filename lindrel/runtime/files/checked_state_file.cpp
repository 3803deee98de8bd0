/*
 * Passes file operations to the wrapped file, while reads, writes and truncations update one
 * failure flag that no method here clears. Once it is set, Read and Write stop reaching the
 * wrapped file, but seeks, lengths and positions still do. A null inner file starts out failed,
 * which keeps Read and Write from using the null pointer.
 */
#include "lindrel/runtime/files/checked_state_file.h"

#include <cstring>

BSL_IMPLEMENT_RUNTIME_CLASS(KestrinVantleLegacy::CheckedStateFile,
                            "KestrinVantleLegacy::CheckedStateFile", BSLFileObject)

namespace KestrinVantleLegacy {

CheckedStateFile::CheckedStateFile(BSLFileObject *inner) : inner_(inner) {
  if (inner_ != nullptr) openFlags_ = inner_->GetOpenFlags();
  failed_ = inner_ == nullptr;
}

CheckedStateFile::~CheckedStateFile() = default;

BSLFileObject *CheckedStateFile::Duplicate() {
  return inner_ != nullptr ? inner_->Duplicate() : nullptr;
}

std::uint64_t CheckedStateFile::Read(void *buffer, std::uint64_t count) {
  if (count == 0) return 0;
  if (failed_) {
    std::memset(buffer, 0, count);
    return 0;
  }
  std::uint64_t got = inner_->Read(buffer, count);
  if (got == count) return got;
  failed_ = true;
  // Clamped first, since a larger count would make the size below wrap round and clear far past
  // the buffer.
  if (got > count) got = count;
  // The unread tail is cleared so the caller sees no old bytes: 3 of 8 read leaves bytes 3 to 7
  // zero.
  std::memset(static_cast<unsigned char *>(buffer) + got, 0, count - got);
  return got;
}

std::uint64_t CheckedStateFile::Write(const void *data, std::uint64_t count) {
  if (failed_) return 0;
  const std::uint64_t written = inner_->Write(data, count);
  if (written != count) failed_ = true;
  return written;
}

std::uint64_t CheckedStateFile::GetLength() { return inner_ ? inner_->GetLength() : 0; }
std::uint64_t CheckedStateFile::Seek(std::int64_t offset, int origin) {
  return inner_ ? inner_->Seek(offset, origin) : 0;
}
std::uint64_t CheckedStateFile::GetPosition() { return inner_ ? inner_->GetPosition() : 0; }

int CheckedStateFile::SetEndOfFile() {
  const int result = inner_ ? inner_->SetEndOfFile() : 1;
  if (result != 0) failed_ = true;
  return result;
}

std::uint64_t CheckedStateFile::GetLargeLength() { return inner_ ? inner_->GetLargeLength() : 0; }
std::uint64_t CheckedStateFile::LargeSeek(std::int64_t offset, int origin) {
  return inner_ ? inner_->LargeSeek(offset, origin) : 0;
}
std::uint64_t CheckedStateFile::GetLargePosition() {
  return inner_ ? inner_->GetLargePosition() : 0;
}

}  // namespace KestrinVantleLegacy
