/*
 * Reaches from a controller to the item that owns it through a runtime-checked cast, and lists the
 * weight maps of that item's mesh by way of the interface found.
 */
#include "scene3d/mesh_modifiers/support/s3d_mesh_controller_owner.h"

#include "scene3d/composer/serializer/s3d_item_serializer.h"

namespace MovenaGL {
namespace S3DMeshModifier {

S3DMeshEditorInterface *OwnerInterface(const S3DSceneComposer::Controller &controller) {
  return BSLCast<S3DMeshEditorInterface>(static_cast<BSLObject *>(controller.GetOwner()));
}

bool ListOwnerWeightMaps(const S3DSceneComposer::Controller &controller, SSystem::SStringArray &choices) {
  const S3DMeshEditorInterface *owner = OwnerInterface(controller);
  const S3DMeshEditor *mesh = owner != nullptr ? owner->GetMeshEditor() : nullptr;
  if (mesh == nullptr) return true;
  for (uint32_t m = 0; m < mesh->weightMapNames.count; ++m) {
    const SSystem::SString *name = mesh->weightMapNames.items[m];
    // A missing name is added as an empty one, so a choice's position stays equal to its map
    // index.
    choices.AddCopy(name != nullptr ? *name : SSystem::SString());
  }
  return true;
}

}  // namespace S3DMeshModifier
}  // namespace MovenaGL
