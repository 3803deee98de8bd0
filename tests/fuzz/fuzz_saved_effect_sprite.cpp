// fuzz-libs: ruxal_lindrel_objects
// Saved EffectSprites from arbitrary bytes: read into the test context's second global (the
// first is an 8 x 6 image Resource the saved emitters may reference, as in the effect sprite
// tests that write the seeds), committed, stepped and saved again.
#include <cstddef>
#include <cstdint>

#include "base/e_memory_file.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "bindings/lindrel/objects/message/effect_sprite.h"
#include "bindings/lindrel/objects/sprite/sprite_system_lock.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/lindrel/runtime/support/context_double.cpp"  // the record reader

namespace {
ContextDouble *EffectFuzzContext() {
  static auto *context = new ContextDouble();
  return context;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();
  EffectFuzzContext();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ContextDouble *context = EffectFuzzContext();
  EMemoryFile file;
  file.SetBufferLength(size + 1);
  if (size > 0) file.Write(data, size);
  file.Seek(0, 0);
  BVSSprite *image = BVSSprite::CreateWithCallbackNative();
  image->GetNative()->CreateBuffer(8, 6, 0, 32, 0, false, false, 1);
  auto *effect = new EffectSprite();
  effect->random.seed(1);  // a finding replays with the same particles
  context->globals.elements.SetAt(0, image);
  context->globals.elements.SetAt(1, effect);
  context->globals.LinkChildren();
  effect->Deserialize(&file, context);
  effect->ResolveLoadedReferences(context);
  // The particle step alone: a restored script timer callback would need a real program.
  {
    BVSSpriteObjects::SpriteSystemLockHold hold;
    for (uint32_t tick : {100u, 1000u, 16u}) effect->Step(tick);
  }
  EMemoryFile again;
  again.SetBufferLength(1024);
  effect->Serialize(&again, context);
  context->globals.elements.DeleteAll();
  return 0;
}
