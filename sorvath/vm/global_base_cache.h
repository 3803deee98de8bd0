// The global pointers a context's register form reads elements through, kept counted by the
// context with the namespace's write count seen when each was read. While that count stays, the
// namespace still holds the same pointer (it can only change with a write, which counts itself),
// so an access takes it without the namespace's lock, a count and a release. Only plain pointer
// objects are kept: their release runs no script code. An element read that held anything else
// is remembered too, with the same count, so that its next accesses go the counted way at once
// instead of reading and testing it again.
//
// A base the form took from the cache uncounted may still wait on the stack for its access
// (done by the form or by the words it leaves to) while another base of the same access renews
// an entry: the pointer replaced then is kept aside, and let go of only where no such base can
// wait, at the first base of an access. Entries go with the context, or when replaced; a global
// written keeps its former pointer no longer than its next accesses here.
#pragma once

#include <cstdint>

#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_obj_ptr.h"

namespace Sorvath {

class LGlobalBaseCache {
 public:
  LGlobalBaseCache() = default;
  LGlobalBaseCache(const LGlobalBaseCache &) = delete;
  LGlobalBaseCache &operator=(const LGlobalBaseCache &) = delete;

  // The pointer kept for element `index` of `space` (uncounted), or null when none is kept or
  // the namespace has been written since it was read. `*other` is set when the element was read
  // since that write and held no plain pointer: a refill would read the same.
  LObject *Find(const LObject *space, uint64_t index, bool *other) const {
    for (const Entry &entry : m_entries) {
      if (entry.space.Get() != space || entry.index != index) continue;
      if (entry.array->ElementWrites() == entry.writes) return entry.object.Get();
      break;  // written since: the element may since hold something else
    }
    for (const Other &entry : m_others) {
      if (entry.space.Get() != space || entry.index != index) continue;
      *other = entry.array->ElementWrites() == entry.writes;
      return nullptr;
    }
    return nullptr;
  }

  // Lets go of the pointers kept aside: no base taken from the cache waits for its access.
  void DropAside() {
    while (m_nAside > 0) m_aside[--m_nAside] = LObjPtr();
  }

  // Reads the element afresh and keeps it when it is a plain pointer, in place of the entry for
  // it or of the oldest: the pointer (uncounted), or null when it is not kept (not an array
  // namespace, not a plain pointer, no room aside) and the caller reads it the counted way.
  // `first`: no base taken from the cache waits for its access, and what was kept aside goes.
  LObject *Refill(LObject *space, uint64_t index, bool first);

 private:
  struct Entry {
    LObjPtr space;
    const LArrayObj *array = nullptr;
    uint64_t index = 0;
    uint64_t writes = 0;
    LObjPtr object;
  };
  // An element seen holding something else than a plain pointer.
  struct Other {
    LObjPtr space;
    const LArrayObj *array = nullptr;
    uint64_t index = 0;
    uint64_t writes = 0;
  };
  static constexpr int kEntries = 4;
  Entry m_entries[kEntries];
  int m_nNext = 0;
  Other m_others[kEntries];
  int m_nNextOther = 0;
  // The pointers replaced while a base may wait for its access.
  static constexpr int kAside = 8;
  LObjPtr m_aside[kAside];
  int m_nAside = 0;
};

}  // namespace Sorvath
