// What a mesh controller asks of the item it is attached to: the mesh the item edits (for the
// weight-map choice lists) and where the item stands in the scene. The item answers through its
// edit interface; without an owner or one that has none, there is nothing to list and the
// placement is unknown.
#pragma once

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_interface.h"
#include "system/string/s_string_array.h"

namespace MovenaGL {
namespace S3DMeshModifier {

// The owner's edit interface, or null.
S3DMeshEditorInterface *OwnerInterface(const S3DSceneComposer::Controller &controller);
// Appends the names of the owner mesh's weight maps in order; true even when there is none.
bool ListOwnerWeightMaps(const S3DSceneComposer::Controller &controller, SSystem::SStringArray &choices);

}  // namespace S3DMeshModifier
}  // namespace MovenaGL
