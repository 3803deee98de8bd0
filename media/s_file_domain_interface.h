// A file object that is a window onto a range of another file object: reads, writes and
// seeks stay inside [base, base + length) of the underlying file. An extensible domain (open
// flag bit 0) grows as it is written; a fixed one never reaches past its end.
#pragma once

#include <cstdint>

#include "system/file/s_file_interface.h"

namespace SSystem {

class SFileDomainInterface : public SFileInterface {
  BSL_DECLARE_RUNTIME_CLASS(SFileDomainInterface)

 public:
  static constexpr uint64_t kExtensible = 0x01;

  SFileDomainInterface() = default;
  SFileDomainInterface(SFileInterface *file, bool ownsFile, uint64_t openFlags, uint64_t base, uint64_t length)
      : file_(file), ownsFile_(ownsFile), openFlags_(openFlags), base_(base), length_(length) {}
  // Deletes the underlying file when owned.
  ~SFileDomainInterface() override;
  SFileDomainInterface(const SFileDomainInterface &) = delete;
  SFileDomainInterface &operator=(const SFileDomainInterface &) = delete;

  // A new domain with the same window over a duplicate of the file, positioned at the
  // window's start; an empty domain when there is no file.
  SFileInterface *Duplicate() override;
  // At most the bytes left before the window's end, from the file's current position.
  uint64_t Read(void *buffer, uint64_t count) override;
  // Extensible: everything, and the window grows to cover it. Fixed: at most what is left.
  uint64_t Write(const void *buffer, uint64_t count) override;
  bool IsOpen() override { return file_ != nullptr && file_->IsOpen(); }
  uint64_t GetLength() override { return length_; }
  // Relative to the window; a target before the window goes to its start, a fixed window
  // stops at its end. 0 without a file.
  uint64_t Seek(int64_t offset, int32_t origin) override;
  uint64_t GetPosition() override;
  // Extensible only: cuts the file at the current position, which becomes the length.
  int32_t SetEndOfFile() override;

  SFileInterface *GetFile() const { return file_; }
  uint64_t GetBase() const { return base_; }
  uint64_t GetOpenFlags() const { return openFlags_; }

 protected:
  bool IsExtensible() const { return (openFlags_ & kExtensible) != 0; }
  // base + length, saturated: a stated length never wraps the window around.
  uint64_t WindowEnd() const { return length_ > UINT64_MAX - base_ ? UINT64_MAX : base_ + length_; }
  // Seeks the file to an absolute position and answers where it landed.
  uint64_t SeekFileTo(uint64_t position);

  SFileInterface *file_ = nullptr;
  bool ownsFile_ = false;
  uint64_t openFlags_ = 0;
  uint64_t base_ = 0;
  uint64_t length_ = 0;
};

}  // namespace SSystem
