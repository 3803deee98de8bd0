#include "sorvath/vm/l_array_buf_storage.h"

namespace Sorvath {

LArrayBufStorage::~LArrayBufStorage() = default;

std::shared_ptr<LArrayBufStorage> LArrayBufStorage::Make(size_t bytes) {
  return std::make_shared<LArrayBufStorage>(bytes);
}

void LArrayBufStorage::Resize(size_t bytes) {
  resize(bytes, 0);
  NotifyReallocated();
}

}  // namespace Sorvath
