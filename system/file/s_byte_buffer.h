// One contiguous byte array with a read/write position, presented as a file. Writes never
// make it longer: the length is set beforehand (SetLength of the array, or SetEndOfFile).
// The page type of the smart buffer and the staging area of whole-stream loads.
#pragma once

#include <cstdint>

#include "system/file/s_file_interface.h"
#include "system/object/s_array.h"

namespace SSystem {

class SByteBuffer : public SFileInterface, public SArray<uint8_t> {
  BSL_DECLARE_RUNTIME_CLASS(SByteBuffer)

 public:
  SByteBuffer() = default;
  ~SByteBuffer() override = default;
  SByteBuffer(const SByteBuffer &) = delete;
  SByteBuffer &operator=(const SByteBuffer &) = delete;

  // A copy with its own bytes, the same capacity and position.
  SFileInterface *Duplicate() override;
  uint64_t Read(void *buffer, uint64_t count) override;
  uint64_t Write(const void *buffer, uint64_t count) override;
  bool IsOpen() override { return true; }
  uint64_t GetLength() override { return count; }
  // Limited to 0 and the length.
  uint64_t Seek(int64_t offset, int32_t origin) override;
  uint64_t GetPosition() override { return position_; }
  // The array length becomes the position.
  int32_t SetEndOfFile() override;

  // Loaders; none of them moves the position. A negative count reads to the end of the
  // stream. Data that a 32-bit length cannot hold is refused: the result is 0 and the buffer
  // is left as it was.
  uint64_t LoadFromStream(SInputStream *stream, int64_t count);
  // The same, stopping before the first byte 0x1A.
  uint64_t LoadTextFromStream(SInputStream *stream, int64_t count);
  // With a known length: the array takes that length and one Read fills it (a short read
  // leaves the length; the result tells how much arrived). Otherwise as LoadFromStream.
  uint64_t LoadFromFile(SFileInterface *file, int64_t count);

 private:
  uint64_t Load(SInputStream *stream, int64_t count, bool text);

  uint32_t position_ = 0;
};

}  // namespace SSystem
