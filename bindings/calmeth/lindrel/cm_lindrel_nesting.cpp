#include "bindings/calmeth/lindrel/cm_lindrel_nesting.h"

#include <vector>

#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/containers/bvs_hash.h"

namespace Calmeth {

namespace {

// Elements looked at in one walk; a plain tree of this many elements is far beyond what a
// script hands over in one value.
constexpr uint64_t kStepBudget = uint64_t{1} << 22;

struct Level {
  BVSObject *container;
  uint32_t next;
};

// The element at i of a container, or null past its end (also for non-containers).
bool ElementAt(BVSObject *container, uint32_t i, BVSObject *&element) {
  if (auto *array = static_cast<BVSArray *>(container->DynamicCast(BSL_RUNTIME_CLASS(BVSArray)))) {
    if (i >= array->GetCount()) return false;
    element = array->Elements().items[i];
    return true;
  }
  if (auto *hash = static_cast<BVSHash *>(container->DynamicCast(BSL_RUNTIME_CLASS(BVSHash)))) {
    if (i >= hash->GetCount()) return false;
    const auto *entry = hash->Entries().GetAt(i);
    element = entry != nullptr ? entry->GetValue() : nullptr;
    return true;
  }
  return false;
}

bool IsContainer(BVSObject *object) {
  return object != nullptr && (object->DynamicCast(BSL_RUNTIME_CLASS(BVSArray)) != nullptr ||
                               object->DynamicCast(BSL_RUNTIME_CLASS(BVSHash)) != nullptr);
}

}  // namespace

bool LindrelNestingWithin(BVSObject *object, uint32_t maxDepth) {
  object = FollowReferences(object);
  if (!IsContainer(object)) return true;
  std::vector<Level> levels;
  levels.push_back({object, 0});
  uint64_t steps = 0;
  while (!levels.empty()) {
    Level &top = levels.back();
    BVSObject *element = nullptr;
    if (!ElementAt(top.container, top.next++, element)) {
      levels.pop_back();
      continue;
    }
    if (++steps > kStepBudget) return false;
    element = FollowReferences(element);
    if (!IsContainer(element)) continue;
    if (levels.size() >= maxDepth) return false;
    levels.push_back({element, 0});
  }
  return true;
}

}  // namespace Calmeth
