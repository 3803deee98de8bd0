// The mesh buffer and its mesh builders: creatable by class name, and by their scene-file tags
// in every composition manager made afterwards.
#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/items/meshes/buffer/s3d_indirect_mesh_builder_serializer.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"
#include "scene3d/items/meshes/builders/s3d_cascade_plane_mesh_controller.h"
#include "scene3d/items/meshes/builders/s3d_polyhedron_mesh_controller.h"
#include "scene3d/items/meshes/builders/s3d_standard_mesh_controller.h"
#include "scene3d/items/meshes/builders/s3d_tree_mesh_builder_controller.h"

namespace MovenaGL {

namespace {

// These constants are never read again: constructing each one hands its class record to the
// registry during static initialisation. Being in an unnamed namespace, nothing outside can refer
// to them, so a static library link may drop this object file unless told to keep it.
const MGLClassRegistration kMeshBufferRegistration(S3DMeshBufferItemSerializer::kClassRecord);
const MGLClassRegistration kIndirectMeshRegistration(S3DIndirectMeshBuilderSerializer::kClassRecord);
const MGLClassRegistration kStandardMeshRegistration(S3DStandardMeshController::kClassRecord);
const MGLClassRegistration kCascadePlaneRegistration(S3DCascadePlaneMeshController::kClassRecord);
const MGLClassRegistration kPolyhedronRegistration(S3DPolyhedronMeshController::kClassRecord);
const MGLClassRegistration kTreeRegistration(S3DTreeMeshBuilderController::kClassRecord);

// Mesh buffers are items, so they have a table apart from the controllers below. A tag is what
// scene files contain; changing one leaves files saved with the old spelling unmatched.
const S3DCompositionManager::ClassRegistration kMeshItemTags[] = {
    {L"mesh_buffer", &S3DMeshBufferItemSerializer::kClassRecord},
    {L"mesh_indirect", &S3DIndirectMeshBuilderSerializer::kClassRecord},
};

// Tags need not resemble class names: simple_mesh_builder creates S3DStandardMeshController.
const S3DCompositionManager::ClassRegistration kMeshControllerTags[] = {
    {L"simple_mesh_builder", &S3DStandardMeshController::kClassRecord},
    {L"cascade_plane_mesh", &S3DCascadePlaneMeshController::kClassRecord},
    {L"polyhedron", &S3DPolyhedronMeshController::kClassRecord},
    {L"treee_mesh_builder", &S3DTreeMeshBuilderController::kClassRecord},
};

struct MeshTagTables {
  MeshTagTables() {
    // The row count comes from the array itself, so an added row is picked up without other edits.
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kItemRegistry, kMeshItemTags,
                                             sizeof(kMeshItemTags) / sizeof(kMeshItemTags[0]));
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kControllerRegistry, kMeshControllerTags,
                                             sizeof(kMeshControllerTags) / sizeof(kMeshControllerTags[0]));
  }
};
// Defined after both tables, since initialisation follows the order of definition within a source
// file.
const MeshTagTables kMeshTagTables;

}  // namespace

}  // namespace MovenaGL
