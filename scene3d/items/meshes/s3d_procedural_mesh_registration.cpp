// The path, lightning and model-reference mesh controllers and the cyclic instance and matrix
// controllers: creatable by class name, and by their scene-file tags in every composition
// manager made afterwards.
#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/meshes/builders/s3d_model_ref_mesh_controller.h"
#include "scene3d/items/meshes/builders/s3d_thunder_mesh_controller.h"
#include "scene3d/items/meshes/cyclic/s3d_cyclic_instance_controller.h"
#include "scene3d/items/meshes/cyclic/s3d_cyclic_matrix_controller.h"
#include "scene3d/items/meshes/paths/s3d_mesh_bezier_path_controller.h"

namespace MovenaGL {

namespace {

// Registration by class name is separate from the tag table below, so a new controller needs an
// entry in both to be reachable either way.
const MGLClassRegistration kPathMeshRegistration(S3DMeshBezierPathController::kClassRecord);
const MGLClassRegistration kThunderMeshRegistration(S3DThunderMeshController::kClassRecord);
const MGLClassRegistration kModelRefMeshRegistration(S3DModelRefMeshController::kClassRecord);
const MGLClassRegistration kCyclicInstanceRegistration(S3DCyclicInstanceController::kClassRecord);
const MGLClassRegistration kCyclicMatrixRegistration(S3DCyclicMatrixController::kClassRecord);

// All five go to the controller registry, the cyclic ones included, so one table and one call are
// enough. The tag is the form stored in scene files and has to stay stable.
const S3DCompositionManager::ClassRegistration kProceduralMeshTags[] = {
    {L"path_mesh", &S3DMeshBezierPathController::kClassRecord},
    {L"thunder_mesh", &S3DThunderMeshController::kClassRecord},
    {L"ref_model_mesh", &S3DModelRefMeshController::kClassRecord},
    {L"cyclic_instance", &S3DCyclicInstanceController::kClassRecord},
    {L"cyclic_matrix", &S3DCyclicMatrixController::kClassRecord},
};

// The constructor exists for its side effect: it passes the table with its length of five,
// computed from the array size.
struct ProceduralMeshTagTables {
  ProceduralMeshTagTables() {
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kControllerRegistry, kProceduralMeshTags,
                                             sizeof(kProceduralMeshTags) / sizeof(kProceduralMeshTags[0]));
  }
};
// Creating this object runs the constructor at static initialisation; without it the tags above
// would be declared but not added.
const ProceduralMeshTagTables kProceduralMeshTagTables;

}  // namespace

}  // namespace MovenaGL
