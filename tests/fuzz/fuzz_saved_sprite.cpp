// fuzz-libs: ruxal_lindrel_objects
// Saved Sprites from arbitrary bytes: up to two Sprites read one after the other into the test
// context's globals (so their image, mask and parent sources can point at each other), then
// the commit of both, then saving again what was restored. Input that starts with 'S' holds
// SuperSprites instead (their effect record and effect image follow each sprite record).
#include <cstddef>
#include <cstdint>

#include "base/e_memory_file.h"
#include "bindings/lindrel/objects/sprite/bvs_sprite.h"
#include "bindings/lindrel/objects/sprite/super/bvs_super_sprite.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/lindrel/runtime/support/context_double.cpp"  // the record reader

namespace {
ContextDouble *SpriteFuzzContext() {
  static auto *context = new ContextDouble();
  return context;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();
  SpriteFuzzContext();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ContextDouble *context = SpriteFuzzContext();
  const bool super = size > 0 && data[0] == 'S';
  if (super) {
    ++data;
    --size;
  }
  EMemoryFile file;
  file.SetBufferLength(size + 1);
  if (size > 0) file.Write(data, size);
  file.Seek(0, 0);
  BVSSprite *first = super ? new BVSSuperSprite() : BVSSprite::CreateWithCallbackNative();
  BVSSprite *second = super ? new BVSSuperSprite() : BVSSprite::CreateWithCallbackNative();
  context->globals.elements.SetAt(0, first);
  context->globals.elements.SetAt(1, second);
  context->globals.LinkChildren();
  if (first->Deserialize(&file, context) == nullptr) second->Deserialize(&file, context);
  first->ResolveLoadedReferences(context);
  second->ResolveLoadedReferences(context);
  EMemoryFile again;
  again.SetBufferLength(1024);
  first->Serialize(&again, context);
  second->Serialize(&again, context);
  context->globals.elements.DeleteAll();
  return 0;
}
