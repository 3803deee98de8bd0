/*
 * Resizes a byte buffer whose bytes pointer objects on other threads may be reading. Resize sets
 * the old storage aside if a move could pull it from under such a reader, changes the size, then
 * tells the attached links; the destructor frees what was set aside.
 */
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
  std::unordered_map<const LArrayBufStorage *, std::vector<LBufferBytes>> kept;
};

MovedStorage &Moved() {
  static auto *moved = new MovedStorage();  // buffers may end at process exit
  return *moved;
}

}  // namespace

void LArrayBufStorage::DropMovedStorage() {
  std::vector<LBufferBytes> kept;
  {
    std::lock_guard<std::mutex> lock(Moved().mutex);
    auto found = Moved().kept.find(this);
    if (found == Moved().kept.end()) return;
    // Taken out under the lock but freed after it, when the local ends. The entry must go: the
    // table is keyed by address, and a later buffer may get the same one.
    kept = std::move(found->second);
    Moved().kept.erase(found);
  }
}

void LArrayBufStorage::KeepStorageBeforeMove(size_t bytes) {
  if (bytes <= capacity() || !HasLinks() || !LObjectSharing::Sharing()) return;
  LBufferBytes grown;
  // With a capacity of 100, growing to 120 reserves 200, so the resize that follows moves nothing.
  grown.reserve(std::max(bytes, capacity() * 2));
  grown.assign(begin(), end());
  LBufferBytes::swap(grown);
  std::lock_guard<std::mutex> lock(Moved().mutex);
  Moved().kept[this].push_back(std::move(grown));
  m_bKeepsMovedStorage = true;
}

std::shared_ptr<LArrayBufStorage> LArrayBufStorage::Make(size_t bytes) {
  return std::allocate_shared<LArrayBufStorage>(LObjectListAllocator<LArrayBufStorage>(), bytes);
}

std::shared_ptr<LArrayBufStorage> LArrayBufStorage::MakeCopy(const uint8_t *bytes, size_t count) {
  return std::allocate_shared<LArrayBufStorage>(LObjectListAllocator<LArrayBufStorage>(), bytes, count);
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
