// A block of memory that someone else owns, presented as a file: reads and writes go straight
// into it, the view never grows, and destroying the file leaves the memory alone.
#pragma once

#include <cstdint>

#include "system/file/s_file_interface.h"

namespace SSystem {

class SMemoryReferenceFile : public SFileInterface {
  BSL_DECLARE_RUNTIME_CLASS(SMemoryReferenceFile)

 public:
  SMemoryReferenceFile() = default;
  SMemoryReferenceFile(void *memory, uint64_t length) : memory_(static_cast<uint8_t *>(memory)), length_(length) {}

  // A new file on the same memory, at this position limited to the view.
  SFileInterface *Duplicate() override;
  uint64_t Read(void *buffer, uint64_t count) override;
  uint64_t Write(const void *buffer, uint64_t count) override;
  bool IsOpen() override { return true; }
  uint64_t GetLength() override { return length_; }
  // Limited to the range 0 to the length; never fails.
  uint64_t Seek(int64_t offset, int32_t origin) override;
  uint64_t GetPosition() override { return static_cast<uint64_t>(position_); }
  // Shortens the view to the position; 1 when the position is past the length.
  int32_t SetEndOfFile() override;

  // Points the view at another block; the position is kept as it is.
  virtual void AttachMemory(void *memory, uint64_t length);

 protected:
  uint8_t *memory_ = nullptr;
  uint64_t length_ = 0;
  int64_t position_ = 0;
};

}  // namespace SSystem
