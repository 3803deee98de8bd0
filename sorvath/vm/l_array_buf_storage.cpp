#include "sorvath/vm/l_array_buf_storage.h"

#include "sorvath/objects/runtime_exceptions.h"

namespace Sorvath {

LArrayBufStorage::~LArrayBufStorage() = default;

std::shared_ptr<LArrayBufStorage> LArrayBufStorage::Make(size_t bytes) {
  return std::make_shared<LArrayBufStorage>(bytes);
}

bool LArrayBufStorage::Resize(size_t bytes) {
  if (IsPinned() && bytes != size()) {
    ThrowExceptionInCurrent(kPinnedBufferMessage, kPinnedBufferException);
    return false;
  }
  resize(bytes, 0);
  NotifyReallocated();
  return true;
}

}  // namespace Sorvath
