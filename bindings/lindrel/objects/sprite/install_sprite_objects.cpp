/*
 * Hands the runtime the functions that create script objects by type name, and hooks the sprite
 * callback code into context loads and execution image releases. Sprite is installed as a system
 * object of the context, whose factory takes the context and a string; the other three are
 * platform objects, whose factories take the context services. None of the factories reads its
 * arguments.
 */
#include "bindings/lindrel/objects/sprite/install_sprite_objects.h"

#include <new>

#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "bindings/lindrel/objects/sprite/bvs_sprite.h"
#include "bindings/lindrel/objects/sprite/bvs_tone_filter.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_callback.h"
#include "bindings/lindrel/objects/sprite/particles/bvs_particle_sprite.h"
#include "bindings/lindrel/objects/sprite/super/bvs_super_sprite.h"

namespace BVSSpriteObjects {

namespace {
BVSObject *CreateScriptSprite(BVSContext &, const wchar_t *) { return BVSSprite::CreateWithCallbackNative(); }
// When memory runs out, this and the SuperSprite factory answer null instead of throwing
// bad_alloc; an exception from the constructor itself would still pass through.
BVSObject *CreateToneFilter(BVSContextServices *) { return new (std::nothrow) BVSToneFilter(); }
BVSObject *CreateSuperSprite(BVSContextServices *) { return new (std::nothrow) BVSSuperSprite(); }
BVSObject *CreateParticleSprite(BVSContextServices *) { return BVSParticleSprite::Create(); }
}  // namespace

void InstallSpriteObjects() {
  BVSContext::InstallSystemObjectFactory(L"Sprite", &CreateScriptSprite);
  BVSContext::InstallLoadHook(&LegacySpriteCallback::DiscardExecution);
  BVSExecutionImage::InstallReleaseHook(&LegacySpriteCallback::ReleaseImage);
  BVSRuntime::InstallPlatformObjectFactory(L"ToneFilter", &CreateToneFilter);
  BVSRuntime::InstallPlatformObjectFactory(L"SuperSprite", &CreateSuperSprite);
  BVSRuntime::InstallPlatformObjectFactory(L"ParticleSprite", &CreateParticleSprite);
}

}  // namespace BVSSpriteObjects
