#include "rxs2/core/rxs_global_string_map.h"

namespace RXS {

std::mutex &GlobalStringMapMutex() {
  static std::mutex m;
  return m;
}

tRXSGlobalStringMap *&GlobalStringMapPointer() {
  static tRXSGlobalStringMap *map = nullptr;
  return map;
}

tRXSString tRXSGlobalStringMap::FindOrAdd(const tRXSString &s) {
  tRXSVariantString *r = s.Record();
  if (!r) return tRXSString();
  uint32_t hash = HashString(r);
  auto *e = Table.Find(r, hash);
  if (!e) {
    // Every engine's thread takes the record from here on.
    r->MakeProcessWide();
    e = Table.Add(r, hash, Unit{});
  }
  // Other threads read the hint of a shared name without the lock: it is written only once.
  if (e->Key->HashHint != hash) e->Key->HashHint = hash;
  e->Key->AddHolder();
  return tRXSString::Adopt(e->Key);
}

tRXSString InternGlobalString(const tRXSString &s) {
  std::lock_guard<std::mutex> lock(GlobalStringMapMutex());
  tRXSGlobalStringMap *map = GlobalStringMapPointer();
  // With no map the text itself stands for the name, as a process-wide one would.
  return map ? map->FindOrAdd(s) : tRXSString(s.MadeProcessWide());
}

void AttachGlobalStringMap() {
  std::lock_guard<std::mutex> lock(GlobalStringMapMutex());
  tRXSGlobalStringMap *&map = GlobalStringMapPointer();
  if (map)
    ++map->EngineCount;
  else
    map = new tRXSGlobalStringMap;
}

void DetachGlobalStringMap() {
  tRXSGlobalStringMap *dead = nullptr;
  {
    std::lock_guard<std::mutex> lock(GlobalStringMapMutex());
    tRXSGlobalStringMap *&map = GlobalStringMapPointer();
    if (!map) return;
    if (map->EngineCount > 1) {
      --map->EngineCount;
      return;
    }
    dead = map;
    map = nullptr;
  }
  dead->Clear();
  delete dead;
}

}  // namespace RXS
