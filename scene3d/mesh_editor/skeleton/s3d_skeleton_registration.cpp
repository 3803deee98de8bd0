// The bone space and the bone physics material item: creatable by class name, and by their
// scene-file tags in every composition manager made afterwards.
#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/mesh_editor/skeleton/s3d_bone_phys_material_serializer.h"
#include "scene3d/mesh_editor/skeleton/s3d_bone_serializer.h"

namespace MovenaGL {

namespace {

const MGLClassRegistration kBoneRegistration(S3DBoneSerializer::kClassRecord);
const MGLClassRegistration kMaterialRegistration(S3DBonePhysMaterialSerializer::kClassRecord);

const S3DCompositionManager::ClassRegistration kSkeletonItemTags[] = {
    {L"bone_space", &S3DBoneSerializer::kClassRecord},
    {L"bone_phys_material", &S3DBonePhysMaterialSerializer::kClassRecord},
};

struct SkeletonTagTables {
  SkeletonTagTables() {
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kItemRegistry, kSkeletonItemTags,
                                             sizeof(kSkeletonItemTags) / sizeof(kSkeletonItemTags[0]));
  }
};
const SkeletonTagTables kSkeletonTagTables;

}  // namespace

}  // namespace MovenaGL
