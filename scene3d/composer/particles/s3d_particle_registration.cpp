// The particle items of scene files, made by the composition managers by tag, and the look-up
// of the items they name by id path in their composition.
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/particles/s3d_particle_serializer.h"
#include "scene3d/composer/particles/s3d_particle_shoot_serializer.h"
#include "scene3d/composer/s3d_composition_manager.h"

namespace MovenaGL {

namespace {

const S3DCompositionManager::ClassRegistration kParticleItems[] = {
    {L"particle_emitter", &S3DParticleSerializer::kClassRecord},
    {L"particle_shooter", &S3DParticleShootSerializer::kClassRecord},
};

SSystem::SObject *FindInComposition(S3DSceneComposer::ItemSerializer *from, const wchar_t *path) {
  S3DSceneComposer::Composition *composition = from != nullptr ? from->GetComposition() : nullptr;
  BSLObject *found = composition != nullptr && path != nullptr ? composition->FindItemByPath(path) : nullptr;
  return found != nullptr ? BSLCast<SSystem::SObject>(found) : nullptr;
}

struct ParticleItemsRegistration {
  ParticleItemsRegistration() {
    // Tests may install their own before or after.
    if (S3DParticleSerializer::itemFinder == nullptr) S3DParticleSerializer::itemFinder = &FindInComposition;
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kItemRegistry, kParticleItems,
                                             sizeof(kParticleItems) / sizeof(kParticleItems[0]));
  }
} kParticleItemsRegistration;

}  // namespace

}  // namespace MovenaGL
