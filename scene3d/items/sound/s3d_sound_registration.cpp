// The sound item: creatable by class name, and by its scene-file tag in every composition
// manager made afterwards.
#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/sound/s3d_sound_item_serializer.h"

namespace MovenaGL {

namespace {

const MGLClassRegistration kSoundItemRegistration(S3DSoundItemSerializer::kClassRecord);
const MGLClassRegistration kSoundInstanceRegistration(S3DSoundItemSerializer::Instance::kClassRecord);

const S3DCompositionManager::ClassRegistration kSoundItemTags[] = {
    {L"sound_item", &S3DSoundItemSerializer::kClassRecord},
};

struct SoundTagTables {
  SoundTagTables() {
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kItemRegistry, kSoundItemTags,
                                             sizeof(kSoundItemTags) / sizeof(kSoundItemTags[0]));
  }
};
const SoundTagTables kSoundTagTables;

}  // namespace

}  // namespace MovenaGL
