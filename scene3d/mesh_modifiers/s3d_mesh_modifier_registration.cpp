// The mesh controllers (morph, normal, displacement, mirror, array, Boolean, reduction and baked
// mesh): creatable by class name, and by their scene-file tags in every composition manager made
// afterwards.
#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/mesh_modifiers/array/s3d_array_mesh_controller.h"
#include "scene3d/mesh_modifiers/baked/s3d_baked_mesh_controller.h"
#include "scene3d/mesh_modifiers/boolean/s3d_boolean_mesh_controller.h"
#include "scene3d/mesh_modifiers/mirror/s3d_mirror_mesh_controller.h"
#include "scene3d/mesh_modifiers/reduction/s3d_simple_mesh_reduction_controller.h"
#include "scene3d/mesh_modifiers/vertex/s3d_displacement_mesh_controller.h"
#include "scene3d/mesh_modifiers/vertex/s3d_morph_mesh_controller.h"
#include "scene3d/mesh_modifiers/vertex/s3d_normal_mesh_controller.h"

namespace MovenaGL {

namespace {

// These constants are never read by name; they exist for the work their constructors do while this
// file's statics are initialized. If the file is linked from a static library and nothing else
// refers to it, a linker may leave it out, and then none of the controllers here is registered.
const MGLClassRegistration kMorphRegistration(S3DMorphMeshController::kClassRecord);
const MGLClassRegistration kNormalRegistration(S3DNormalMeshController::kClassRecord);
const MGLClassRegistration kDisplacementRegistration(S3DDisplacementMeshController::kClassRecord);
const MGLClassRegistration kMirrorRegistration(S3DMirrorMeshController::kClassRecord);
const MGLClassRegistration kArrayRegistration(S3DArrayMeshController::kClassRecord);
const MGLClassRegistration kBooleanRegistration(S3DBooleanMeshController::kClassRecord);
const MGLClassRegistration kReductionRegistration(S3DSimpleMeshReductionController::kClassRecord);
const MGLClassRegistration kBakedRegistration(S3DBakedMeshController::kClassRecord);

// A tag is what ties a scene file to a class, so changing one cuts off the scenes saved with it.
// The morph and displacement tags equal the names their constructors pass to S3DMeshController;
// keep the two in step.
const S3DCompositionManager::ClassRegistration kMeshModifierTags[] = {
    {L"morph_mesh", &S3DMorphMeshController::kClassRecord},
    {L"mesh_normal", &S3DNormalMeshController::kClassRecord},
    {L"mesh_displacement", &S3DDisplacementMeshController::kClassRecord},
    {L"mesh_mirror", &S3DMirrorMeshController::kClassRecord},
    {L"mesh_array", &S3DArrayMeshController::kClassRecord},
    {L"boolean_mesh", &S3DBooleanMeshController::kClassRecord},
    {L"simple_mesh_reductor", &S3DSimpleMeshReductionController::kClassRecord},
    {L"baked_mesh", &S3DBakedMeshController::kClassRecord},
};

// Turns a function call into something static initialization can run: constructing one object adds
// the whole table.
struct MeshModifierTagTables {
  MeshModifierTagTables() {
    // The row count comes from the array itself, so a new row needs no other change here.
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kControllerRegistry, kMeshModifierTags,
                                             sizeof(kMeshModifierTags) / sizeof(kMeshModifierTags[0]));
  }
};
// Must stay below the table, because statics of one file are initialized in the order they are
// defined.
const MeshModifierTagTables kMeshModifierTagTables;

}  // namespace

}  // namespace MovenaGL
