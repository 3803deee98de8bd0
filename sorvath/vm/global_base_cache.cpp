#include "sorvath/vm/global_base_cache.h"

#include <typeinfo>
#include <utility>

#include "sorvath/objects/l_pointer_obj.h"

namespace Sorvath {

namespace {

// The slot kept for element `index` of `space`, else the ring's next one, which it replaces.
template <typename Slot, int N>
Slot &SlotFor(Slot (&slots)[N], int &next, const LObject *space, uint64_t index) {
  for (Slot &slot : slots) {
    if (slot.space.Get() == space && slot.index == index) return slot;
  }
  Slot &taken = slots[next];
  next = (next + 1) % N;
  return taken;
}

}  // namespace

LObject *LGlobalBaseCache::Refill(LObject *space, uint64_t index, bool first) {
  if (first) {
    DropAside();
  } else if (m_nAside == kAside) {
    return nullptr;
  }
  auto *array = dynamic_cast<LArrayObj *>(space);
  if (array == nullptr) return nullptr;
  // The count is read before the element: a write in between shows at the next look.
  const uint64_t writes = array->ElementWrites();
  LObjPtr object = LObjPtr::Adopt(array->GetElementAt(index));
  const LObject *read = object.Get();
  if (read == nullptr || typeid(*read) != typeid(LPointerObj)) {
    Other &seen = SlotFor(m_others, m_nNextOther, space, index);
    if (seen.space.Get() != space) seen.space = LObjPtr(space);
    seen.array = array;
    seen.index = index;
    seen.writes = writes;
    return nullptr;
  }
  Entry *slot = &SlotFor(m_entries, m_nNext, space, index);
  // The former pointer goes once the entry is settled (its release runs no script code), or is
  // kept aside while a base may still name it.
  LObjPtr former = std::move(slot->object);
  if (!first && former) m_aside[m_nAside++] = std::move(former);
  if (slot->space.Get() != space) slot->space = LObjPtr(space);
  slot->array = array;
  slot->index = index;
  slot->writes = writes;
  slot->object = std::move(object);
  return slot->object.Get();
}

}  // namespace Sorvath
