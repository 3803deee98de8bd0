// The engine's growable in-memory file: a list of 16 KiB pages shared by reference, so that
// duplicating a buffer copies no bytes and a page lives as long as any buffer refers to it.
// Writing past the length fails only when memory runs out (or, for a script's buffer, the
// script heap total is reached); a gap reads as zeros where no page held data.
#pragma once

#include <cstdint>
#include <optional>

#include "system/file/s_byte_buffer.h"
#include "system/file/s_file_interface.h"
#include "system/memory/script_limits.h"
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

  // From now on the pages this buffer makes, and the slots of its page list, count to the
  // script heap total for a script of the language (a buffer a script made and fills): what the
  // total refuses is not made, and the write that needed it stores nothing. Duplicates count
  // the same way; a page counts once, however many buffers share it.
  void CountToScriptHeap(ScriptLanguage language) { heapLanguage_ = language; }

 private:
  // Grows the page list to hold `count` entries (null ones added); false when it cannot.
  bool GrowPageList(uint64_t count);
  // Stores `reference` at the index, growing the list; false when the list cannot grow.
  bool StoreAt(uint64_t index, SSyncReference *reference);
  // The existing page at the index, or null.
  SByteBuffer *FindPage(uint64_t index) const;

  SObjectArray<SSyncReference> pages_;
  uint64_t position_ = 0;
  uint64_t length_ = 0;
  std::optional<ScriptLanguage> heapLanguage_;
  uint64_t heapListBytes_ = 0;  // the page list's slots counted to the script heap
};

}  // namespace SSystem
