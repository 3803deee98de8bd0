// The bullet item, the battery and the bullet controllers: creatable by class name, and by
// their scene-file tags in every composition manager made afterwards.
#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/bullets/s3d_battery_item_serializer.h"
#include "scene3d/items/bullets/s3d_bullet_item_serializer.h"

namespace MovenaGL {

namespace {

const MGLClassRegistration kBulletItemRegistration(S3DBulletItemSerializer::kClassRecord);
const MGLClassRegistration kBatteryRegistration(S3DBatteryItemSerializer::kClassRecord);

const S3DCompositionManager::ClassRegistration kBulletItemTags[] = {
    {L"bullet", &S3DBulletItemSerializer::kClassRecord},
    {L"battery", &S3DBatteryItemSerializer::kClassRecord},
};

struct BulletTagTables {
  BulletTagTables() {
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kItemRegistry, kBulletItemTags,
                                             sizeof(kBulletItemTags) / sizeof(kBulletItemTags[0]));
  }
};
const BulletTagTables kBulletTagTables;

}  // namespace

}  // namespace MovenaGL
