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
  std::vector<CMObject *> &values = registry->values_;
  std::lock_guard<std::mutex> hold(registry->lock_);
  // The slots are 32-bit: a registry that full takes no more.
  if (values.size() >= UINT32_MAX) return;
  values.push_back(object);
  slot_ = static_cast<uint32_t>(values.size() - 1);
  registry_ = registry->number_;
  registry->count_.store(values.size(), std::memory_order_relaxed);
}

CMCycleMembership::~CMCycleMembership() {
  if (registry_ == 0) return;
  CMCycleRegistry *registry = CMCycleRegistry::OfNumber(registry_);
  if (registry == nullptr) return;
  std::vector<CMObject *> &values = registry->values_;
  std::lock_guard<std::mutex> hold(registry->lock_);
  // The last value moves into the slot given up. Every value in the table is alive, its
  // membership with it: a value leaves the table before its membership goes.
  CMObject *last = values.back();
  values.pop_back();
  if (slot_ < values.size()) {
    values[slot_] = last;
    last->GetCycleMembership()->slot_ = slot_;
  }
  registry->count_.store(values.size(), std::memory_order_relaxed);
}

CMCycleRegistry::~CMCycleRegistry() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (CMObject *value : values_) {
      if (CMCycleMembership *membership = value->GetCycleMembership()) membership->registry_ = 0;
    }
    values_.clear();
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
    counts.left.reserve(values_.size());
    for (CMObject *value : values_) counts.left.emplace(value, value->GetReferenceCount());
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
