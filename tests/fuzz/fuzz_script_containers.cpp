// fuzz-libs: ruxal_lindrel_runtime ruxal_vm ruxal_media ruxal_system ruxal_base
// Saved script values from arbitrary bytes through the test context's record reader: arrays,
// hashes, pointers, pointer references and buffers by their kind byte, the script stack, and
// threads, thread events and thread mutexes by name, then re-linking, dumping and saving
// again what loaded.
#include <cstddef>
#include <cstdint>

#include "base/e_memory_file.h"
#include "base/e_stream_buffer.h"
#include "lindrel/runtime/stack/bvs_stack.h"
#include "tests/lindrel/runtime/support/context_double.cpp"  // the record reader under test

namespace {
ContextDouble *Context() {
  static auto *context = new ContextDouble();
  return context;
}

void Exercise(BVSObject *object, ContextDouble *context) {
  object->ResolveLoadedReferences(context);
  EStreamBuffer dump;
  object->DumpObject(&dump, 0, context);
  EMemoryFile again;
  object->Serialize(&again, context);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ContextDouble *context = Context();
  if (size == 0) return 0;
  EMemoryFile file;
  file.SetBufferLength(size);
  // The first byte picks the stack or a class made by name ('T' Thread, 'E' ThreadEvent,
  // 'M' ThreadMutex), or passes the whole input as one object record.
  const wchar_t *byName = data[0] == 'T'   ? L"Thread"
                          : data[0] == 'E' ? L"ThreadEvent"
                          : data[0] == 'M' ? L"ThreadMutex"
                                           : nullptr;
  const bool stack = data[0] == 'S';
  const size_t skip = stack || byName != nullptr ? 1 : 0;
  file.Write(data + skip, size - skip);
  file.Seek(0, 0);
  if (stack) {
    BVSStack loaded;
    if (loaded.Deserialize(&file, context) == nullptr) Exercise(&loaded, context);
    return 0;
  }
  if (byName != nullptr) {
    BVSObject *loaded = context->CreateObject(byName);
    if (loaded->Deserialize(&file, context) == nullptr) Exercise(loaded, context);
    delete loaded;
    return 0;
  }
  BVSObject *object = nullptr;
  if (context->ReadObject(&file, &object) == nullptr && object != nullptr) {
    Exercise(object, context);
    delete object;
  }
  return 0;
}
