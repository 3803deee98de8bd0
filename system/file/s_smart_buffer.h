// The engine's growable in-memory file: a list of 16 KiB pages shared by reference, so that
// duplicating a buffer copies no bytes and a page lives as long as any buffer refers to it.
// Writing past the length never fails; a gap reads as zeros where no page held data.
#pragma once

#include <cstdint>

#include "system/file/s_byte_buffer.h"
#include "system/file/s_file_interface.h"
#include "system/object/s_array.h"
#include "system/object/s_reference.h"

namespace SSystem {

class SSmartBuffer : public SFileInterface {
  BSL_DECLARE_RUNTIME_CLASS(SSmartBuffer)

 public:
  static constexpr uint64_t PageSize = 0x4000;

  SSmartBuffer() = default;
  ~SSmartBuffer() override;
  SSmartBuffer(const SSmartBuffer &) = delete;
  SSmartBuffer &operator=(const SSmartBuffer &) = delete;

  // The page at the index, created (zero-filled) when missing; null only when the index
  // cannot be held by the page list or memory runs out.
  SByteBuffer *GetPageBuffer(uint64_t index);
  // Releases this buffer's pages and refers to the other's, with its position and length.
  void ShareBuffer(const SSmartBuffer &other);
  // Drops every page reference; position and length 0.
  void FreeBuffer();
  // Reads the stream into the pages from offset 0 (count < 0: to its end); the length
  // becomes the bytes obtained, the position stays. Returns that length.
  uint64_t LoadFromStream(SInputStream *stream, int64_t count);
  // Writes the first count bytes (count < 0 or beyond the length: the whole length) to the
  // stream; returns the bytes it accepted.
  uint64_t WriteToStream(SOutputStream *stream, int64_t count);

  // A new buffer sharing this one's pages.
  SFileInterface *Duplicate() override;
  uint64_t Read(void *buffer, uint64_t count) override;
  // Stores all bytes, or none when the end would lie beyond what the page list can address.
  uint64_t Write(const void *buffer, uint64_t count) override;
  bool IsOpen() override { return true; }
  uint64_t GetLength() override { return length_; }
  // No upper bound; negative targets give 0. A target beyond 2^64 leaves the position.
  uint64_t Seek(int64_t offset, int32_t origin) override;
  uint64_t GetPosition() override { return position_; }
  // The length becomes the position; the pages stay.
  int32_t SetEndOfFile() override;

  uint32_t GetPageCount() const { return pages_.GetLength(); }

 private:
  // The existing page at the index, or null.
  SByteBuffer *FindPage(uint64_t index) const;

  SObjectArray<SSyncReference> pages_;
  uint64_t position_ = 0;
  uint64_t length_ = 0;
};

}  // namespace SSystem
