// fuzz-libs: ruxal_lindrel_objects
// Saved input filters from arbitrary bytes: Deserialize into a filter, the link step, then
// saving again what was restored.
#include <cstddef>
#include <cstdint>

#include "base/e_memory_file.h"
#include "bindings/lindrel/objects/input/bvs_input_filter.h"
#include "tests/lindrel/runtime/support/context_double.cpp"  // the record reader

namespace {
ContextDouble *FilterFuzzContext() {
  static auto *context = new ContextDouble();
  return context;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ContextDouble *context = FilterFuzzContext();
  EMemoryFile file;
  file.SetBufferLength(size);
  if (size > 0) file.Write(data, size);
  file.Seek(0, 0);
  BVSInputFilter filter;
  if (filter.Deserialize(&file, context) != nullptr) return 0;
  filter.ResolveLoadedReferences(context);
  EMemoryFile again;
  again.SetBufferLength(256);
  filter.Serialize(&again, context);
  return 0;
}
