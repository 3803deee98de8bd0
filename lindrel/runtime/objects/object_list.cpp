/*
 * Grows, fills and empties the pointer array, keeping the script heap's count in step with its
 * capacity. Add and SetAt reach Grow through Reserve only when room is lacking, and Grow changes
 * the fields only once the charge and the reallocation have both succeeded. Clear refunds what the
 * capacity accounts for.
 */
#include "lindrel/runtime/objects/object_list.h"

#include <cstdlib>
#include <cstring>

#include "lindrel/runtime/objects/bvs_object.h"
#include "system/memory/script_heap.h"
#include "system/memory/script_limits.h"

uint64_t ObjectList::GrownCapacity(uint32_t capacity, uint64_t needed) {
  // From capacity 8 with 9 needed, 8 + 4 + 7 = 19 rounds down to 16; from 0 with 1 needed this
  // gives 0, so the rounded need, 8, is taken.
  const uint64_t grown = (uint64_t{capacity} + capacity / 2 + 7) & ~uint64_t{7};
  const uint64_t rounded = (needed + 7) & ~uint64_t{7};
  return grown >= needed ? grown : rounded;
}

bool ObjectList::Grow(uint64_t needed) {
  // No list a script can grow passes the element limit: one element reference or append
  // must not take gigabytes.
  const uint64_t limit = SSystem::MaxScriptElements();
  if (needed > limit) {
    SSystem::NoteScriptLimitReached(SSystem::ScriptLimit::kElements, SSystem::ScriptLanguage::kLindrel);
    return false;
  }
  uint64_t grown = GrownCapacity(capacity, needed);
  // Still enough room, since needed was checked against the same limit.
  if (grown > limit) grown = limit;
  if (grown > UINT32_MAX) return false;
  const uint64_t added = (grown - capacity) * sizeof(BVSObject *);
  if (heapExempt) {
    SSystem::ForceChargeScriptHeap(added);
  } else if (!SSystem::ChargeScriptHeap(added, SSystem::ScriptLanguage::kLindrel)) {
    return false;
  }
  // A failed realloc leaves the old block valid, so items stays untouched and only the new charge
  // is returned.
  auto *fresh = static_cast<BVSObject **>(std::realloc(items, grown * sizeof(BVSObject *)));
  if (fresh == nullptr) {
    SSystem::RefundScriptHeap(added);
    return false;
  }
  std::memset(fresh + capacity, 0, (grown - capacity) * sizeof(BVSObject *));
  items = fresh;
  capacity = static_cast<uint32_t>(grown);
  return true;
}

int32_t ObjectList::AddGrowing(BVSObject *object) {
  if (count >= INT32_MAX || !Reserve(uint64_t{count} + 1)) return -1;
  items[count] = object;
  return static_cast<int32_t>(count++);
}

bool ObjectList::SetAt(uint32_t index, BVSObject *object) {
  if (index >= count) {
    if (!Reserve(uint64_t{index} + 1)) return false;
    // Slots past count may hold stale pointers; clearing them keeps the delete below from reaching
    // one.
    for (uint32_t i = count; i <= index; ++i) items[i] = nullptr;
    count = index + 1;
  }
  BVSObject *old = items[index];
  items[index] = object;
  // Storing the same pointer again must not delete it.
  if (old != nullptr && old != object) delete old;
  return true;
}

void ObjectList::DeleteAll() {
  // Each element leaves the list before it is deleted, so a destructor that looks at the
  // list never finds a dangling entry.
  while (count > 0) {
    BVSObject *last = items[--count];
    items[count] = nullptr;
    delete last;
  }
  Clear();
}

void ObjectList::Clear() {
  SSystem::RefundScriptHeap(uint64_t{capacity} * sizeof(BVSObject *));
  std::free(items);
  items = nullptr;
  count = capacity = 0;
}
