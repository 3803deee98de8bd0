// The morph, normal, displacement, mirror and array controllers: creatable by class name, and
// by their scene-file tags in every composition manager made afterwards.
#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/mesh_modifiers/array/s3d_array_mesh_controller.h"
#include "scene3d/mesh_modifiers/mirror/s3d_mirror_mesh_controller.h"
#include "scene3d/mesh_modifiers/vertex/s3d_displacement_mesh_controller.h"
#include "scene3d/mesh_modifiers/vertex/s3d_morph_mesh_controller.h"
#include "scene3d/mesh_modifiers/vertex/s3d_normal_mesh_controller.h"

namespace MovenaGL {

namespace {

const MGLClassRegistration kMorphRegistration(S3DMorphMeshController::kClassRecord);
const MGLClassRegistration kNormalRegistration(S3DNormalMeshController::kClassRecord);
const MGLClassRegistration kDisplacementRegistration(S3DDisplacementMeshController::kClassRecord);
const MGLClassRegistration kMirrorRegistration(S3DMirrorMeshController::kClassRecord);
const MGLClassRegistration kArrayRegistration(S3DArrayMeshController::kClassRecord);

const S3DCompositionManager::ClassRegistration kMeshModifierTags[] = {
    {L"morph_mesh", &S3DMorphMeshController::kClassRecord},
    {L"mesh_normal", &S3DNormalMeshController::kClassRecord},
    {L"mesh_displacement", &S3DDisplacementMeshController::kClassRecord},
    {L"mesh_mirror", &S3DMirrorMeshController::kClassRecord},
    {L"mesh_array", &S3DArrayMeshController::kClassRecord},
};

struct MeshModifierTagTables {
  MeshModifierTagTables() {
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kControllerRegistry, kMeshModifierTags,
                                             sizeof(kMeshModifierTags) / sizeof(kMeshModifierTags[0]));
  }
};
const MeshModifierTagTables kMeshModifierTagTables;

}  // namespace

}  // namespace MovenaGL
