#include "sorvath/vm/global_base_cache.h"

#include <typeinfo>
#include <utility>

#include "sorvath/objects/l_pointer_obj.h"

namespace Sorvath {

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
    Other *seen = nullptr;
    for (Other &entry : m_others) {
      if (entry.space.Get() == space && entry.index == index) seen = &entry;
    }
    if (seen == nullptr) {
      seen = &m_others[m_nNextOther];
      m_nNextOther = (m_nNextOther + 1) % kEntries;
      if (seen->space.Get() != space) seen->space = LObjPtr(space);
    }
    seen->array = array;
    seen->index = index;
    seen->writes = writes;
    return nullptr;
  }
  Entry *slot = nullptr;
  for (Entry &entry : m_entries) {
    if (entry.space.Get() == space && entry.index == index) slot = &entry;
  }
  if (slot == nullptr) {
    slot = &m_entries[m_nNext];
    m_nNext = (m_nNext + 1) % kEntries;
  }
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
