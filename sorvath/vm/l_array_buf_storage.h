// A byte buffer that owns its bytes.
#pragma once

#include <memory>
#include <vector>

#include "sorvath/objects/object_list_allocator.h"
#include "sorvath/vm/l_array_buffer.h"

namespace Sorvath {

using LBufferBytes = std::vector<uint8_t, LObjectListAllocator<uint8_t>>;

class LArrayBufStorage : public LArrayBuffer, public LBufferBytes {
 public:
  explicit LArrayBufStorage(size_t bytes = 0) : LBufferBytes(bytes) {}
  LArrayBufStorage(const uint8_t *bytes, size_t count) : LBufferBytes(bytes, bytes + count) {}
  ~LArrayBufStorage() override {
    if (m_bKeepsMovedStorage) DropMovedStorage();
  }

  // A shared buffer of n zero bytes, made in one allocation with its control block.
  static std::shared_ptr<LArrayBufStorage> Make(size_t bytes);
  // The same holding a copy of `count` bytes (a class's initial data for a new instance).
  static std::shared_ptr<LArrayBufStorage> MakeCopy(const uint8_t *bytes, size_t count);

  // Changes the byte count (new bytes zero) and tells the attached pointers. A pinned buffer
  // keeps its bytes: the resize raises PinnedBufferException and gives false.
  bool Resize(size_t bytes);

  uint8_t *GetBufferPointer() override { return empty() ? nullptr : data(); }
  size_t GetBufferBytes() const override { return size(); }

 protected:
  // Called before the bytes grow to `bytes`. A pointer object on another thread may have read
  // the address just before a move and read on after it: where the bytes move while objects
  // are shared and pointers follow them, the old storage is kept until the buffer ends (such a
  // reader reads the bytes as they were), and the new storage at least doubles, so that all
  // that is kept stays smaller than what is in use.
  void KeepStorageBeforeMove(size_t bytes);

 private:
  void DropMovedStorage();
};

}  // namespace Sorvath
