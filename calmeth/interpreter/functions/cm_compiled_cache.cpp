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

CMCompiledCache::Entry &CMCompiledCache::EntryOf(uint64_t serial, CMInstanceLayout *layout) {
  return entries_[(serial * 0x9E3779B97F4A7C15ull + reinterpret_cast<uintptr_t>(layout) / 64) % kEntryCount];
}

CMCompiledFunction *CMCompiledCache::Find(CMContext *ctx, CMFunctionPrototype *prototype, CMInstanceLayout *layout,
                                          bool mayReplace) {
  const uint64_t serial = prototype->GetSerial();
  Entry &entry = EntryOf(serial, layout);
  if (entry.serial == serial && entry.layout == layout) return entry.compiled.get();
  if (!mayReplace && entry.serial != 0) return nullptr;
  // Another body, or another layout, took the place: the newest stays.
  Clear(entry);
  entry.compiled = layout != nullptr ? CMCompiledFunction::CompileMethod(ctx, prototype, layout)
                                     : CMCompiledFunction::CompileFunction(ctx, prototype);
  if (layout != nullptr) layout->AddRef();
  entry.layout = layout;
  entry.serial = serial;
  return entry.compiled.get();
}

void CMCompiledCache::Forget(CMFunctionPrototype *prototype, CMInstanceLayout *layout) {
  Entry &entry = EntryOf(prototype->GetSerial(), layout);
  if (entry.serial == prototype->GetSerial() && entry.layout == layout) Clear(entry);
}

}  // namespace Calmeth
