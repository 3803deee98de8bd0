// The mesh-editor item: creatable by class name, and by its scene-file tag in every composition
// manager made afterwards.
#include "common/movenagl/object/mgl_class_registry.h"
#include "scene3d/composer/s3d_composition_manager.h"
#include "scene3d/mesh_editor/items/s3d_mesh_editor_serializer.h"

namespace MovenaGL {

namespace {

const MGLClassRegistration kMeshEditorRegistration(S3DMeshEditorSerializer::kClassRecord);

const S3DCompositionManager::ClassRegistration kMeshEditorItemTags[] = {
    {L"mesh_editor", &S3DMeshEditorSerializer::kClassRecord},
};

struct MeshEditorTagTables {
  MeshEditorTagTables() {
    S3DCompositionManager::AddBuiltinClasses(S3DCompositionManager::kItemRegistry, kMeshEditorItemTags,
                                             sizeof(kMeshEditorItemTags) / sizeof(kMeshEditorItemTags[0]));
  }
};
const MeshEditorTagTables kMeshEditorTagTables;

}  // namespace

}  // namespace MovenaGL
