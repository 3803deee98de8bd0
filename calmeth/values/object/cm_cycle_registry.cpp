#include "calmeth/values/object/cm_cycle_registry.h"

#include <mutex>
#include <new>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/object/cm_object.h"
#include "calmeth/values/object/cm_value_kind.h"
#include "system/thread/guard_word.h"

namespace Calmeth {

thread_local CMCycleRegistry *CMCycleRegistry::current_ = nullptr;

namespace {

// The live registries by number (0 is none), in chunks made as the numbers reach them and
// kept for the process. An entry holds its registry, or for a number given back the next
// such number shifted left with the low bit set; the newest given back is taken first.
constexpr uint32_t kChunkBits = 12;
constexpr uint32_t kChunkSize = 1u << kChunkBits;
constexpr uint32_t kChunks = 4096;
using Entry = std::atomic<uintptr_t>;
std::atomic<Entry *> g_chunks[kChunks];
std::mutex g_numbersLock;
uint32_t g_nextNumber = 1;
uint32_t g_freeNumber = 0;

Entry *EntryOf(uint32_t number) {
  Entry *chunk = g_chunks[number >> kChunkBits].load(std::memory_order_acquire);
  return chunk != nullptr ? &chunk[number & (kChunkSize - 1)] : nullptr;
}

}  // namespace

CMCycleRegistry *CMCycleRegistry::OfNumber(uint32_t number) {
  Entry *entry = number != 0 && number < kChunks * kChunkSize ? EntryOf(number) : nullptr;
  const uintptr_t value = entry != nullptr ? entry->load(std::memory_order_acquire) : 0;
  return (value & 1) == 0 ? reinterpret_cast<CMCycleRegistry *>(value) : nullptr;
}

CMCycleRegistry::CMCycleRegistry() {
  std::lock_guard<std::mutex> hold(g_numbersLock);
  if (g_freeNumber != 0) {
    number_ = g_freeNumber;
    g_freeNumber = static_cast<uint32_t>(EntryOf(number_)->load(std::memory_order_relaxed) >> 1);
  } else if (g_nextNumber < kChunks * kChunkSize) {
    std::atomic<Entry *> &chunk = g_chunks[g_nextNumber >> kChunkBits];
    if (chunk.load(std::memory_order_relaxed) == nullptr) {
      // Without room for the chunk the registry has no number: its values go by their counts.
      chunk.store(new (std::nothrow) Entry[kChunkSize](), std::memory_order_release);
    }
    if (chunk.load(std::memory_order_relaxed) != nullptr) number_ = g_nextNumber++;
  }
  if (number_ != 0) EntryOf(number_)->store(reinterpret_cast<uintptr_t>(this), std::memory_order_release);
}

CMCycleMembership::CMCycleMembership(CMObject *object) {
  CMCycleRegistry *registry = CMCycleRegistry::current_;
  if (registry == nullptr || registry->number_ == 0) return;
  CMCycleRegistry::SlotTable &slots = registry->slots_;
  SSystem::GuardWordLock hold(registry->lockWord_);
  if (registry->freeSlot_ != CMCycleRegistry::kNoSlot) {
    slot_ = registry->freeSlot_;
    registry->freeSlot_ = static_cast<uint32_t>(slots[slot_] >> 1);
    slots[slot_] = reinterpret_cast<uintptr_t>(object);
  } else {
    // The slots are 32-bit: a registry that full takes no more.
    if (slots.size() >= CMCycleRegistry::kNoSlot) return;
    slots.push_back(reinterpret_cast<uintptr_t>(object));
    slot_ = static_cast<uint32_t>(slots.size() - 1);
  }
  registry_ = registry->number_;
  // Changed only under the guard word: no locked add needed.
  registry->count_.store(registry->count_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

CMCycleMembership::~CMCycleMembership() {
  if (registry_ == 0) return;
  CMCycleRegistry *registry = CMCycleRegistry::OfNumber(registry_);
  if (registry == nullptr) return;
  SSystem::GuardWordLock hold(registry->lockWord_);
  // The slot joins the free ones, touching no other value.
  registry->slots_[slot_] = (uintptr_t{registry->freeSlot_} << 1) | 1;
  registry->freeSlot_ = slot_;
  registry->count_.store(registry->count_.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
}

CMCycleRegistry::~CMCycleRegistry() {
  {
    SSystem::GuardWordLock hold(lockWord_);
    for (size_t i = 0; i < slots_.size(); ++i) {
      const uintptr_t slot = slots_[i];
      if ((slot & 1) != 0) continue;
      CMCycleMembership *membership = reinterpret_cast<CMObject *>(slot)->GetCycleMembership();
      if (membership != nullptr) membership->registry_ = 0;
    }
    slots_.clear();
    freeSlot_ = kNoSlot;
    count_.store(0, std::memory_order_relaxed);
  }
  if (number_ == 0) return;
  std::lock_guard<std::mutex> hold(g_numbersLock);
  EntryOf(number_)->store((uintptr_t{g_freeNumber} << 1) | 1, std::memory_order_release);
  g_freeNumber = number_;
}

int64_t CMCycleRegistry::SlotOf(CMObject *value, const std::vector<CMObject *> &values) const {
  const CMCycleMembership *membership = value != nullptr ? value->GetCycleMembership() : nullptr;
  if (membership == nullptr || membership->registry_ != number_ || membership->slot_ >= values.size() ||
      values[membership->slot_] != value) {
    return -1;
  }
  return membership->slot_;
}

// Trial deletion: each value's count less the references registered values hold on it.
struct CMCycleRegistry::Tally : CMHeldVisitor {
  const CMCycleRegistry *registry = nullptr;
  std::vector<CMObject *> values;  // by slot; null for a free one
  std::vector<int64_t> left;
  // Whether the value at a slot holds anything: one that holds nothing (an empty map or
  // array, most of a large collection) is not visited again while marking.
  std::vector<uint8_t> holds;
  uint64_t heldCalls = 0;
  void Held(CMObject *value) override {
    ++heldCalls;
    const int64_t slot = registry->SlotOf(value, values);
    if (slot >= 0) --left[static_cast<size_t>(slot)];
  }
};

// Everything reachable from a value that is held from outside is live.
struct CMCycleRegistry::Marking : CMHeldVisitor {
  const Tally *tally = nullptr;
  std::vector<uint8_t> live;
  std::vector<CMObject *> pending;
  void Mark(size_t slot) {
    if (live[slot] != 0) return;
    live[slot] = 1;
    if (tally->holds[slot] != 0) pending.push_back(tally->values[slot]);
  }
  void Held(CMObject *value) override {
    const int64_t slot = tally->registry->SlotOf(value, tally->values);
    if (slot >= 0) Mark(static_cast<size_t>(slot));
  }
};

uint64_t CMCycleRegistry::Collect(CMContext *ctx, std::vector<CMObject *> &extraHeld) {
  Tally tally;
  tally.registry = this;
  {
    SSystem::GuardWordLock hold(lockWord_);
    tally.values.resize(slots_.size());
    tally.left.resize(slots_.size());
    for (size_t i = 0; i < slots_.size(); ++i) {
      if ((slots_[i] & 1) != 0) continue;
      auto *value = reinterpret_cast<CMObject *>(slots_[i]);
      tally.values[i] = value;
      tally.left[i] = value->GetReferenceCount();
    }
  }
  const size_t n = tally.values.size();
  tally.holds.assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    CMObject *value = tally.values[i];
    if (value == nullptr) continue;
    const uint64_t before = tally.heldCalls;
    value->VisitHeld(tally);
    tally.holds[i] = tally.heldCalls != before ? 1 : 0;
  }
  for (CMObject *value : extraHeld) tally.Held(value);
  Marking marks;
  marks.tally = &tally;
  marks.live.assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    CMObject *value = tally.values[i];
    if (value == nullptr) continue;
    // A count below what the registered values hold means a reference was not told apart:
    // nothing is freed on such a guess.
    if (tally.left[i] < 0) return 0;
    if (tally.left[i] > 0 || value->GetKind() == kKindClass || value->IsHostOwned()) marks.Mark(i);
  }
  while (!marks.pending.empty()) {
    CMObject *value = marks.pending.back();
    marks.pending.pop_back();
    value->VisitHeld(marks);
  }
  std::vector<CMObject *> garbage;
  for (size_t i = 0; i < n; ++i) {
    if (tally.values[i] != nullptr && marks.live[i] == 0) garbage.push_back(tally.values[i]);
  }
  if (garbage.empty()) return 0;
  // Held first, so that none goes while the others are emptied.
  for (CMObject *value : garbage) value->AddRef();
  size_t kept = 0;
  std::vector<CMObject *> extraFreed;
  for (CMObject *value : extraHeld) {
    const int64_t slot = SlotOf(value, tally.values);
    if (slot >= 0 && marks.live[static_cast<size_t>(slot)] == 0) {
      extraFreed.push_back(value);
    } else {
      extraHeld[kept++] = value;
    }
  }
  extraHeld.resize(kept);
  for (CMObject *value : garbage) ctx->ResetReleased(value);
  for (CMObject *value : extraFreed) ctx->ReleaseObject(value);
  for (CMObject *value : garbage) ctx->ReleaseObject(value);
  return garbage.size();
}

}  // namespace Calmeth
