/*
 * Keeps compiled bodies in a hashed table where a body, known by its serial and layout, may sit in
 * any of kWays neighbouring entries. Find searches them through Match and compiles on a miss,
 * while Forget and replacement empty an entry through Clear. A second table counts refused loop
 * bodies.
 */
#include "calmeth/interpreter/functions/cm_compiled_cache.h"

#include "calmeth/interpreter/cm_function_prototype.h"
#include "calmeth/interpreter/functions/cm_compiled_function.h"
#include "calmeth/values/objects/cm_script_instance.h"

namespace Calmeth {

CMCompiledCache::~CMCompiledCache() {
  for (Entry &entry : entries_) Clear(entry);
}

void CMCompiledCache::Clear(Entry &entry) {
  entry.compiled.reset();
  if (entry.layout != nullptr) entry.layout->Release();
  entry.layout = nullptr;
  entry.serial = 0;
}

uint32_t CMCompiledCache::PlaceOf(uint64_t serial, CMInstanceLayout *layout) {
  return static_cast<uint32_t>(((serial * 0x9E3779B97F4A7C15ull + reinterpret_cast<uintptr_t>(layout) / 64) >> 32) %
                               kEntryCount);
}

CMCompiledCache::Entry *CMCompiledCache::Match(uint64_t serial, CMInstanceLayout *layout) {
  const uint32_t place = PlaceOf(serial, layout);
  for (uint32_t i = 0; i < kWays; ++i) {
    Entry &entry = entries_[(place + i) % kEntryCount];
    if (entry.serial == serial && entry.layout == layout) return &entry;
  }
  return nullptr;
}

// A failed compile is kept as a null pointer under its keys, so later lookups return null without
// compiling again until the entry is cleared.
CMCompiledFunction *CMCompiledCache::Find(CMContext *ctx, CMFunctionPrototype *prototype, CMInstanceLayout *layout,
                                          bool mayReplace) {
  const uint64_t serial = prototype->GetSerial();
  if (Entry *kept = Match(serial, layout)) return kept->compiled.get();
  // An empty place among the body's few, else (when it may) the next of them in turn: the
  // newest stays.
  const uint32_t place = PlaceOf(serial, layout);
  Entry *entry = nullptr;
  for (uint32_t i = 0; i < kWays && entry == nullptr; ++i) {
    if (entries_[(place + i) % kEntryCount].serial == 0) entry = &entries_[(place + i) % kEntryCount];
  }
  if (entry == nullptr) {
    if (!mayReplace) return nullptr;
    // One turn_ serves all bodies, and the place wraps: place 62 with turn_ at 3 takes entry (62 +
    // 3) % 64 = 1.
    entry = &entries_[(place + turn_++ % kWays) % kEntryCount];
  }
  // Destroys the body held here, so a pointer an earlier Find gave out for it dies now.
  Clear(*entry);
  entry->compiled = layout != nullptr ? CMCompiledFunction::CompileMethod(ctx, prototype, layout)
                                      : CMCompiledFunction::CompileFunction(ctx, prototype);
  if (layout != nullptr) layout->AddRef();
  entry->layout = layout;
  entry->serial = serial;
  return entry->compiled.get();
}

// Each key has one place: another body landing there restarts the count at 0, and the returned
// reference then counts for that body.
uint32_t &CMCompiledCache::RefusalsOf(const void *group, uint64_t start) {
  const uint64_t bits = reinterpret_cast<uintptr_t>(group) ^ (start * 0x9E3779B97F4A7C15ull);
  RefusedBody &entry = refused_[(bits >> 4) % kRefusedBodies];
  if (entry.group != group || entry.start != start) entry = RefusedBody{group, start, 0};
  return entry.refusals;
}

void CMCompiledCache::Forget(CMFunctionPrototype *prototype, CMInstanceLayout *layout) {
  if (Entry *entry = Match(prototype->GetSerial(), layout)) Clear(*entry);
}

}  // namespace Calmeth
