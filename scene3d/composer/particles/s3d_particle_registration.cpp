// The particle items of scene files, made by the composition managers by tag.
#include "scene3d/composer/particles/s3d_particle_serializer.h"
#include "scene3d/composer/particles/s3d_particle_shoot_serializer.h"
#include "scene3d/composer/s3d_composition_manager.h"

namespace MovenaGL {

namespace {

const S3DCompositionManager::ClassRegistration kParticleItems[] = {
    {L"particle_emitter", &S3DParticleSerializer::kClassRecord},
    {L"particle_shooter", &S3DParticleShootSerializer::kClassRecord},
};

struct ParticleItemsRegistration {
  ParticleItemsRegistration() {
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kItemRegistry, kParticleItems,
                                             sizeof(kParticleItems) / sizeof(kParticleItems[0]));
  }
} kParticleItemsRegistration;

}  // namespace

}  // namespace MovenaGL
