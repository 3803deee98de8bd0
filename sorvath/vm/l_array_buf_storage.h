// A byte buffer that owns its bytes.
#pragma once

#include <memory>
#include <vector>

#include "sorvath/vm/l_array_buffer.h"

namespace Sorvath {

class LArrayBufStorage : public LArrayBuffer, public std::vector<uint8_t> {
 public:
  explicit LArrayBufStorage(size_t bytes = 0) : std::vector<uint8_t>(bytes) {}
  ~LArrayBufStorage() override;

  // A shared buffer of n zero bytes, made in one allocation with its control block.
  static std::shared_ptr<LArrayBufStorage> Make(size_t bytes);

  // Changes the byte count (new bytes zero) and tells the attached pointers. A pinned buffer
  // keeps its bytes: the resize raises PinnedBufferException and gives false.
  bool Resize(size_t bytes);

  uint8_t *GetBufferPointer() override { return empty() ? nullptr : data(); }
  size_t GetBufferBytes() const override { return size(); }
};

}  // namespace Sorvath
