/*
 * Builds and frees the nodes of the code tree and keeps, for each symbol, a record of the class
 * its name last gave. A group deletes its children, so deleting the root frees the whole tree, and
 * each literal lets go of its value on the way. The class record changes while scripts run, so
 * threads share it through a sequence number instead of a lock: a reader that catches a write half
 * done reports a miss.
 */
#include "calmeth/interpreter/code/cm_code.h"

#include <cstdlib>
#include <new>

#include "calmeth/values/object/cm_object.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMCode, "Calmeth::CMCode", BSLObject)
BSL_IMPLEMENT_RUNTIME_CLASS(CMCodeLiteral, "Calmeth::CMCodeLiteral", CMCode)
BSL_IMPLEMENT_RUNTIME_CLASS(CMCodeControl, "Calmeth::CMCodeControl", CMCode)
BSL_IMPLEMENT_RUNTIME_CLASS(CMCodeOperator, "Calmeth::CMCodeOperator", CMCode)
BSL_IMPLEMENT_RUNTIME_CLASS(CMCodeSymbol, "Calmeth::CMCodeSymbol", CMCode)
BSL_IMPLEMENT_RUNTIME_CLASS(CMParenthesis, "Calmeth::CMParenthesis", CMCode)

CMCodeSymbol::CMCodeSymbol(const SSystem::SString &name, uint64_t position)
    : CMCode(kindSymbol, position), name_(name) {
  // The copy is made here, before any thread can see the node, and the name never changes.
  wide_ = name_.IsEmpty() ? nullptr : name_.GetWideCharArray();
  plainWord_ = wide_ != nullptr;
  for (const wchar_t *c = wide_; c != nullptr && *c != 0; ++c) {
    if (!((*c >= L'a' && *c <= L'z') || (*c >= L'A' && *c <= L'Z') || (*c >= L'0' && *c <= L'9') || *c == L'_')) {
      plainWord_ = false;
    }
  }
}

CMCodeSymbol::~CMCodeSymbol() { delete classCache_.load(std::memory_order_acquire); }

// True with a null cls is an answer too: the name is known to give no class. On false, cls is left
// as it was.
bool CMCodeSymbol::GetCachedClass(const void *machine, uint64_t members, uint64_t registry, CMClass *&cls) const {
  const ClassCache *cache = classCache_.load(std::memory_order_acquire);
  if (cache == nullptr) return false;
  const uint64_t before = cache->sequence.load(std::memory_order_acquire);
  // Zero means the record was made but not yet filled; odd means a write is under way.
  if (before == 0 || (before & 1) != 0) return false;
  const bool same = cache->machine.load(std::memory_order_relaxed) == machine &&
                    cache->members.load(std::memory_order_relaxed) == members &&
                    cache->registry.load(std::memory_order_relaxed) == registry;
  CMClass *found = cache->cls.load(std::memory_order_relaxed);
  // Keeps the four field loads ahead of the second sequence read; otherwise a mix of two writes
  // could pass as one record.
  std::atomic_thread_fence(std::memory_order_acquire);
  if (!same || cache->sequence.load(std::memory_order_relaxed) != before) return false;
  cls = found;
  return true;
}

void CMCodeSymbol::SetCachedClass(const void *machine, uint64_t members, uint64_t registry, CMClass *cls) const {
  ClassCache *cache = classCache_.load(std::memory_order_acquire);
  if (cache == nullptr) {
    auto *made = new ClassCache;
    if (classCache_.compare_exchange_strong(cache, made, std::memory_order_acq_rel)) {
      cache = made;
    } else {
      delete made;  // another thread's record came first; cache now holds it
    }
  }
  uint64_t sequence = cache->sequence.load(std::memory_order_relaxed);
  // One writer at a time; another thread's write in progress wins.
  if ((sequence & 1) != 0 ||
      !cache->sequence.compare_exchange_strong(sequence, sequence + 1, std::memory_order_acquire)) {
    return;
  }
  std::atomic_thread_fence(std::memory_order_release);
  cache->machine.store(machine, std::memory_order_relaxed);
  cache->members.store(members, std::memory_order_relaxed);
  cache->registry.store(registry, std::memory_order_relaxed);
  cache->cls.store(cls, std::memory_order_relaxed);
  // Even again, so readers accept it: a first fill goes 0, 1, 2 and the next one 2, 3, 4.
  cache->sequence.store(sequence + 2, std::memory_order_release);
}

CMCodeLiteral::~CMCodeLiteral() { CMObject::ReleaseDirect(value_); }

CMParenthesis::~CMParenthesis() {
  for (uint32_t i = 0; i < count_; ++i) delete children_[i];
  // The array comes from realloc, so it goes back through free, not delete.
  std::free(children_);
}

void CMParenthesis::AppendChild(CMCode *child) {
  if (count_ == capacity_) {
    if (capacity_ >= UINT32_MAX / 2) {
      // A tree this large cannot be held; the node is dropped rather than overflowing.
      delete child;
      return;
    }
    // Grows 8, 16, 32 and so on; the check above keeps the doubling within 32 bits.
    uint32_t grown = capacity_ == 0 ? 8 : capacity_ * 2;
    auto *items = static_cast<CMCode **>(std::realloc(children_, sizeof(CMCode *) * grown));
    if (items == nullptr) throw std::bad_alloc();
    children_ = items;
    capacity_ = grown;
  }
  children_[count_++] = child;
}

}  // namespace Calmeth
