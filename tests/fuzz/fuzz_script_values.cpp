// fuzz-libs: ruxal_lindrel_runtime ruxal_vm ruxal_media ruxal_system ruxal_base
// Saved script values from arbitrary bytes: object records (references with their paths,
// Integers, Reals, Strings) read through the test context's record reader and resolved
// against its storage roots, and tag arrays read into the named-string table.
#include <cstddef>
#include <cstdint>

#include "base/e_memory_file.h"
#include "base/e_stream_buffer.h"
#include "lindrel/runtime/source/bvs_str_tag_array.h"
#include "tests/lindrel/runtime/support/context_double.cpp"

namespace {
ContextDouble *g_context = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  g_context = new ContextDouble();  // lives for the whole run
  auto *inner = new TestContainer();
  inner->SetElementAt(0, new BVSInteger(1));
  g_context->stack.SetElementAt(0, inner);
  g_context->globals.SetElementAt(1, new BVSString(L"g"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  EMemoryFile file;
  if (file.SetBufferLength(size) != 0) return 0;
  file.Write(data + 1, size - 1);
  file.Seek(0, 0);
  if ((data[0] & 1) == 0) {
    BVSObject *object = nullptr;
    if (g_context->ReadObject(&file, &object) == nullptr && object != nullptr) {
      object->ResolveLoadedReferences(g_context);
      EStreamBuffer dump;
      object->DumpObject(&dump, 0, g_context);
      delete object;
    }
  } else {
    BVSStrTagArray tags;
    tags.ReadTags(&file, g_context);
    for (uint32_t i = 0; i < tags.GetLength(); ++i) tags.FindTag(tags.GetAt(i));
  }
  return 0;
}
