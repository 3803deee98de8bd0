#include "calmeth/values/object/cm_cycle_registry.h"

#include <unordered_map>
#include <unordered_set>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/object/cm_object.h"
#include "calmeth/values/object/cm_value_kind.h"

namespace Calmeth {

thread_local CMCycleRegistry *CMCycleRegistry::current_ = nullptr;

namespace {

// The live registries by number (0 is none), and the numbers given back for reuse.
constexpr uint32_t kMaxRegistries = 16384;
std::atomic<CMCycleRegistry *> g_registries[kMaxRegistries];
std::mutex g_numbersLock;
uint32_t g_nextNumber = 1;
// Never more than the numbers handed out: giving one back cannot fail.
uint32_t g_freeNumbers[kMaxRegistries];
uint32_t g_freeCount = 0;

}  // namespace

CMCycleRegistry *CMCycleRegistry::OfNumber(uint32_t number) {
  return number < kMaxRegistries ? g_registries[number].load(std::memory_order_acquire) : nullptr;
}

CMCycleRegistry::CMCycleRegistry() {
  std::lock_guard<std::mutex> hold(g_numbersLock);
  if (g_freeCount > 0) {
    number_ = g_freeNumbers[--g_freeCount];
  } else if (g_nextNumber < kMaxRegistries) {
    number_ = g_nextNumber++;
  }
  if (number_ != 0) g_registries[number_].store(this, std::memory_order_release);
}

CMCycleMembership::CMCycleMembership(CMObject *object) {
  CMCycleRegistry *registry = CMCycleRegistry::current_;
  if (registry == nullptr || registry->number_ == 0) return;
  std::vector<uintptr_t> &slots = registry->slots_;
  std::lock_guard<std::mutex> hold(registry->lock_);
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
  registry->count_.fetch_add(1, std::memory_order_relaxed);
}

CMCycleMembership::~CMCycleMembership() {
  if (registry_ == 0) return;
  CMCycleRegistry *registry = CMCycleRegistry::OfNumber(registry_);
  if (registry == nullptr) return;
  std::lock_guard<std::mutex> hold(registry->lock_);
  // The slot joins the free ones, touching no other value.
  registry->slots_[slot_] = (uintptr_t{registry->freeSlot_} << 1) | 1;
  registry->freeSlot_ = slot_;
  registry->count_.fetch_sub(1, std::memory_order_relaxed);
}

CMCycleRegistry::~CMCycleRegistry() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (uintptr_t slot : slots_) {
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
  g_registries[number_].store(nullptr, std::memory_order_release);
  g_freeNumbers[g_freeCount++] = number_;
}

namespace {

// Trial deletion: each value's count less the references registered values hold on it.
struct Counts : CMHeldVisitor {
  std::unordered_map<CMObject *, int64_t> left;
  void Held(CMObject *value) override {
    auto found = left.find(value);
    if (found != left.end()) --found->second;
  }
};

// Everything reachable from a value that is held from outside is live.
struct Marks : CMHeldVisitor {
  const std::unordered_map<CMObject *, int64_t> *known = nullptr;
  std::unordered_set<CMObject *> live;
  std::vector<CMObject *> pending;
  void Held(CMObject *value) override {
    if (known->count(value) != 0 && live.insert(value).second) pending.push_back(value);
  }
};

}  // namespace

uint64_t CMCycleRegistry::Collect(CMContext *ctx, std::vector<CMObject *> &extraHeld) {
  Counts counts;
  {
    std::lock_guard<std::mutex> hold(lock_);
    counts.left.reserve(count_.load(std::memory_order_relaxed));
    for (uintptr_t slot : slots_) {
      if ((slot & 1) != 0) continue;
      auto *value = reinterpret_cast<CMObject *>(slot);
      counts.left.emplace(value, value->GetReferenceCount());
    }
  }
  for (auto &entry : counts.left) entry.first->VisitHeld(counts);
  for (CMObject *value : extraHeld) counts.Held(value);
  Marks marks;
  marks.known = &counts.left;
  for (const auto &entry : counts.left) {
    // A count below what the registered values hold means a reference was not told apart:
    // nothing is freed on such a guess.
    if (entry.second < 0) return 0;
    const bool held = entry.second > 0 || entry.first->GetKind() == kKindClass || entry.first->IsHostOwned();
    if (held && marks.live.insert(entry.first).second) marks.pending.push_back(entry.first);
  }
  while (!marks.pending.empty()) {
    CMObject *value = marks.pending.back();
    marks.pending.pop_back();
    value->VisitHeld(marks);
  }
  std::vector<CMObject *> garbage;
  for (const auto &entry : counts.left) {
    if (marks.live.count(entry.first) == 0) garbage.push_back(entry.first);
  }
  if (garbage.empty()) return 0;
  // Held first, so that none goes while the others are emptied.
  for (CMObject *value : garbage) value->AddRef();
  std::unordered_set<CMObject *> freed(garbage.begin(), garbage.end());
  size_t kept = 0;
  std::vector<CMObject *> extraFreed;
  for (CMObject *value : extraHeld) {
    if (freed.count(value) != 0) {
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
