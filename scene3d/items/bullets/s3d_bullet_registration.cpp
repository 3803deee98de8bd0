// The bullet item, the battery and the bullet controllers: creatable by class name, and by
// their scene-file tags in every composition manager made afterwards.
#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/bullets/s3d_battery_item_serializer.h"
#include "scene3d/items/bullets/s3d_bullet_draw_controller.h"
#include "scene3d/items/bullets/s3d_bullet_item_serializer.h"
#include "scene3d/items/bullets/s3d_bullet_particle_controller.h"
#include "scene3d/items/bullets/s3d_bullet_render_controller.h"
#include "scene3d/items/bullets/s3d_bullet_sound_controller.h"
#include "scene3d/items/bullets/s3d_bullet_sub_composition_controller.h"

namespace MovenaGL {

namespace {

// These objects exist for their constructors, which run while the program's static objects are set
// up, in the order written within this file. No other code here names them, so the file has to be
// linked in for its own sake.
const MGLClassRegistration kBulletItemRegistration(S3DBulletItemSerializer::kClassRecord);
const MGLClassRegistration kBatteryRegistration(S3DBatteryItemSerializer::kClassRecord);
const MGLClassRegistration kBulletDrawRegistration(S3DBulletDrawController::kClassRecord);
const MGLClassRegistration kBulletRenderRegistration(S3DBulletRenderController::kClassRecord);
// A helper type without a scene-file tag: it is creatable by class name but absent from the tables
// below, as are SoundInstancePtr and Container.
const MGLClassRegistration kThunderInstanceRegistration(S3DBulletRenderController::ThunderInstance::kClassRecord);
const MGLClassRegistration kBulletParticleRegistration(S3DBulletParticleController::kClassRecord);
const MGLClassRegistration kBulletSoundRegistration(S3DBulletSoundController::kClassRecord);
const MGLClassRegistration kSoundInstancePtrRegistration(S3DBulletSoundController::SoundInstancePtr::kClassRecord);
const MGLClassRegistration kBulletSubCompRegistration(S3DBulletSubCompositionController::kClassRecord);
const MGLClassRegistration kSubCompContainerRegistration(S3DBulletSubCompositionController::Container::kClassRecord);

const S3DCompositionManager::ClassRegistration kBulletItemTags[] = {
    {L"bullet", &S3DBulletItemSerializer::kClassRecord},
    {L"battery", &S3DBatteryItemSerializer::kClassRecord},
};

// The tags beam_renderer and bullet_particle are the same texts that those two controllers pass to
// their BulletController base, so a renamed tag has to change in both places.
const S3DCompositionManager::ClassRegistration kBulletControllerTags[] = {
    {L"bullet_drawer", &S3DBulletDrawController::kClassRecord},
    {L"beam_renderer", &S3DBulletRenderController::kClassRecord},
    {L"bullet_particle", &S3DBulletParticleController::kClassRecord},
    {L"bullet_sound", &S3DBulletSoundController::kClassRecord},
    {L"bullet_subcomp", &S3DBulletSubCompositionController::kClassRecord},
};

struct BulletTagTables {
  BulletTagTables() {
    // The counts come from the arrays themselves, so a new row needs no other change here.
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kItemRegistry, kBulletItemTags,
                                             sizeof(kBulletItemTags) / sizeof(kBulletItemTags[0]));
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kControllerRegistry, kBulletControllerTags,
                                             sizeof(kBulletControllerTags) / sizeof(kBulletControllerTags[0]));
  }
};
// Defined after both tables, since objects of one file are set up in the order of their definition
// and the constructor reads the tables.
const BulletTagTables kBulletTagTables;

}  // namespace

}  // namespace MovenaGL
