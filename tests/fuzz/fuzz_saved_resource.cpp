// fuzz-libs: ruxal_lindrel_objects
// Saved Resources from arbitrary bytes: up to two Resources read one after the other into the
// test context's globals (so their attachments can point at each other), then the link step
// on both, then saving again what was restored.
#include <cstddef>
#include <cstdint>

#include "base/e_memory_file.h"
#include "bindings/lindrel/objects/resources/bvs_resource.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/lindrel/runtime/support/context_double.cpp"  // the record reader

namespace {
ContextDouble *ResourceFuzzContext() {
  static auto *context = new ContextDouble();
  return context;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ContextDouble *context = ResourceFuzzContext();
  EMemoryFile file;
  file.SetBufferLength(size);
  if (size > 0) file.Write(data, size);
  file.Seek(0, 0);
  auto *first = new BVSResource();
  auto *second = new BVSResource();
  context->globals.elements.SetAt(0, first);
  context->globals.elements.SetAt(1, second);
  context->globals.LinkChildren();
  if (first->Deserialize(&file, context) == nullptr) second->Deserialize(&file, context);
  first->ResolveLoadedReferences(context);
  second->ResolveLoadedReferences(context);
  EMemoryFile again;
  again.SetBufferLength(256);
  first->Serialize(&again, context);
  second->Serialize(&again, context);
  context->globals.elements.DeleteAll();
  return 0;
}
