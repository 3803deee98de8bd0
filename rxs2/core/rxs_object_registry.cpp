#include "rxs2/core/rxs_object_registry.h"

#include <new>

#include "rxs2/core/rxs_custom_object.h"

namespace RXS {

thread_local constinit tRXSObjectRegistry *t_listingRegistry = nullptr;

tRXSObjectRegistry::~tRXSObjectRegistry() {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (tRXSCustomObject *o = At(i)) o->ForgetRegistry();
}

uint32_t tRXSObjectRegistry::Append(tRXSCustomObject *object) {
  // The last number stays the mark of no slot; an object that finds no room is nobody's.
  if (entries_.size() >= kNoSlot) return kNoSlot;
  try {
    entries_.push_back(reinterpret_cast<uintptr_t>(object));
  } catch (const std::bad_alloc &) {
    return kNoSlot;
  }
  return uint32_t(entries_.size() - 1);
}

size_t tRXSObjectRegistry::LiveCount() const {
  size_t n = 0;
  for (uintptr_t e : entries_) n += (e & 1u) == 0;
  return n;
}

}  // namespace RXS
