#include "sorvath/vm/l_array_buf_storage.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "sorvath/objects/object_sharing.h"
#include "sorvath/objects/runtime_exceptions.h"

namespace Sorvath {

namespace {

// Moves of followed buffers are rare: their kept storage lives in one table rather than in
// every buffer.
struct MovedStorage {
  std::mutex mutex;
  std::unordered_map<const LArrayBufStorage *, std::vector<std::vector<uint8_t>>> kept;
};

MovedStorage &Moved() {
  static auto *moved = new MovedStorage();  // buffers may end at process exit
  return *moved;
}

}  // namespace

void LArrayBufStorage::DropMovedStorage() {
  std::vector<std::vector<uint8_t>> kept;
  {
    std::lock_guard<std::mutex> lock(Moved().mutex);
    auto found = Moved().kept.find(this);
    if (found == Moved().kept.end()) return;
    kept = std::move(found->second);
    Moved().kept.erase(found);
  }
}

void LArrayBufStorage::KeepStorageBeforeMove(size_t bytes) {
  if (bytes <= capacity() || !HasLinks() || !LObjectSharing::Sharing()) return;
  std::vector<uint8_t> grown;
  grown.reserve(std::max(bytes, capacity() * 2));
  grown.assign(begin(), end());
  std::vector<uint8_t>::swap(grown);
  std::lock_guard<std::mutex> lock(Moved().mutex);
  Moved().kept[this].push_back(std::move(grown));
  m_bKeepsMovedStorage = true;
}

std::shared_ptr<LArrayBufStorage> LArrayBufStorage::Make(size_t bytes) {
  return std::make_shared<LArrayBufStorage>(bytes);
}

bool LArrayBufStorage::Resize(size_t bytes) {
  if (IsPinned() && bytes != size()) {
    ThrowExceptionInCurrent(kPinnedBufferMessage, kPinnedBufferException);
    return false;
  }
  KeepStorageBeforeMove(bytes);
  resize(bytes, 0);
  NotifyReallocated();
  return true;
}

}  // namespace Sorvath
