// Interned names shared by the whole process: each distinct name one record carrying its hash.
#pragma once

#include <cstdint>
#include <mutex>

#include "rxs2/core/rxs_hash_table.h"
#include "rxs2/core/rxs_string.h"

namespace RXS {

struct tRXSGlobalStringMap {
  struct Unit {};
  tRXSLRUHashTable<Unit, 1024> Table{5000};
  // Engines alive that use the map (changed under the map's mutex).
  uint32_t EngineCount = 1;

  // Adds one holder for the caller; sets the record's hash hint.
  tRXSString FindOrAdd(const tRXSString &s);
  void Clear() { Table.Clear(); }
};

std::mutex &GlobalStringMapMutex();
// Null while no engine is alive. Read and changed under the mutex.
tRXSGlobalStringMap *&GlobalStringMapPointer();

// The interned record equal to `s`, or `s` itself while no map exists.
tRXSString InternGlobalString(const tRXSString &s);

// An engine joins the map (creating it) or leaves it (the last frees it).
void AttachGlobalStringMap();
void DetachGlobalStringMap();

}  // namespace RXS
