// The billboard, text and flare items: creatable by class name, and by their scene-file tags in
// every composition manager made afterwards.
#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/billboards/s3d_billboard_serializer.h"
#include "scene3d/items/billboards/s3d_lens_flare_serializer.h"
#include "scene3d/items/billboards/s3d_string_billboard_serializer.h"

namespace MovenaGL {

namespace {

const MGLClassRegistration kBillboardRegistration(S3DBillboardSerializer::kClassRecord);
const MGLClassRegistration kStringBillboardRegistration(S3DStringBillboardSerializer::kClassRecord);
const MGLClassRegistration kLensFlareRegistration(S3DLensFlareSerializer::kClassRecord);

const S3DCompositionManager::ClassRegistration kBillboardItemTags[] = {
    {L"billboard", &S3DBillboardSerializer::kClassRecord},
    {L"string_billboard", &S3DStringBillboardSerializer::kClassRecord},
    {L"lens_flare", &S3DLensFlareSerializer::kClassRecord},
};

struct BillboardTagTables {
  BillboardTagTables() {
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kItemRegistry, kBillboardItemTags,
                                             sizeof(kBillboardItemTags) / sizeof(kBillboardItemTags[0]));
  }
};
const BillboardTagTables kBillboardTagTables;

}  // namespace

}  // namespace MovenaGL
