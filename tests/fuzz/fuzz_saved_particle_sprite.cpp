// fuzz-libs: ruxal_lindrel_objects
// Saved ParticleSprites from arbitrary bytes: up to two read one after the other into the test
// context's globals 0 and 1 (so their slots can show each other), beside a Sprite with a
// buffer at global 2; then the commit of both, a few steps and frames, and saving again what
// was restored.
#include <cstddef>
#include <cstdint>

#include "base/e_memory_file.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "bindings/lindrel/objects/sprite/particles/bvs_particle_sprite.h"
#include "tests/fuzz/fuzz_quiet_log.h"
#include "tests/lindrel/runtime/support/context_double.cpp"  // the record reader

namespace {
ContextDouble *ParticleFuzzContext() {
  static auto *context = new ContextDouble();
  return context;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::QuietLog();
  ParticleFuzzContext();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ContextDouble *context = ParticleFuzzContext();
  EMemoryFile file;
  file.SetBufferLength(size + 1);
  if (size > 0) file.Write(data, size);
  file.Seek(0, 0);
  BVSParticleSprite *first = BVSParticleSprite::Create();
  BVSParticleSprite *second = BVSParticleSprite::Create();
  // A fixed seed in place of the clock's, so every run of an input draws the same.
  first->GetParticleState().randomState = 0x1234u;
  second->GetParticleState().randomState = 0x5678u;
  BVSSprite *picture = BVSSprite::CreateWithCallbackNative();
  picture->GetNative()->CreateBuffer(4, 4, 0, 32, 0, false, false, 1);
  context->globals.elements.SetAt(0, first);
  context->globals.elements.SetAt(1, second);
  context->globals.elements.SetAt(2, picture);
  context->globals.LinkChildren();
  if (first->Deserialize(&file, context) == nullptr) second->Deserialize(&file, context);
  for (BVSParticleSprite *sprite : {first, second}) {
    if (sprite->ResolveLoadedReferences(context) != nullptr) continue;
    // Tens of thousands of children take seconds to tear down one by one (each detach scans
    // the native's child list): the steps stay at a rate that makes at most 1,000 a second.
    if (sprite->GetParticleState().generationRate > 100000) continue;
    sprite->StepSimulation(16);
    sprite->StepSimulation(1000);
    sprite->UpdatePresentation();
  }
  EMemoryFile again;
  again.SetBufferLength(1024);
  first->Serialize(&again, context);
  second->Serialize(&again, context);
  context->globals.elements.DeleteAll();
  return 0;
}
