// What the mesh controllers ask of the item they are attached to: its mesh-editing interface
// (materials, rebuilds, placement) and its mesh with the mesh settings it is built with.
#pragma once

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_interface.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_object.h"
#include "system/string/s_string_array.h"

namespace MovenaGL::S3DMeshControllerOwner {

// The owner item's editing interface; null without an owner or for an item that offers none.
S3DMeshEditorInterface *GetInterface(const S3DSceneComposer::Controller &controller);
// The owner's mesh when it is a concrete editor object, else null.
S3DMeshEditorObject *GetMeshObject(const S3DSceneComposer::Controller &controller);
// The owner's materials of slots 0 to 3 (null where it has none).
void GetMaterials(const S3DSceneComposer::Controller &controller, S3DMaterial *materials[S3DMeshEditor::kLayerCount]);
// Appends the names of the owner mesh's weight maps in order; true even when there is none.
bool ListWeightMaps(const S3DSceneComposer::Controller &controller, SSystem::SStringArray &choices);
// The owner's placement; identity and zero without an owner.
void GetTransformation(const S3DSceneComposer::Controller &controller, S3DSceneComposer::Matrix3 &matrix,
                       S3DSceneComposer::Vector3 &translation);

}  // namespace MovenaGL::S3DMeshControllerOwner
