/*
 * Answers the mesh controllers' questions about their owner item by going from the controller to
 * its owner, then to the mesh interface, and from there to the mesh or its materials. A missing
 * link yields null, an empty list or default values, so callers need to test only the result.
 */
#include "scene3d/mesh_modifiers/owner/s3d_mesh_controller_owner.h"

#include "scene3d/composer/serializer/s3d_item_serializer.h"

namespace MovenaGL::S3DMeshControllerOwner {

S3DMeshEditorInterface *GetInterface(const S3DSceneComposer::Controller &controller) {
  S3DSceneComposer::ItemSerializer *owner = controller.GetOwner();
  if (owner == nullptr) return nullptr;
  // The static_cast relies on DynamicCast having been asked for this very class; the record and
  // the target type must be changed together.
  return static_cast<S3DMeshEditorInterface *>(owner->DynamicCast(&S3DMeshEditorInterface::kClassRecord));
}

S3DMeshEditorObject *GetMeshObject(const S3DSceneComposer::Controller &controller) {
  S3DMeshEditorInterface *owner = GetInterface(controller);
  S3DMeshEditor *mesh = owner != nullptr ? owner->GetMeshEditor() : nullptr;
  if (mesh == nullptr) return nullptr;
  return static_cast<S3DMeshEditorObject *>(mesh->DynamicCast(&S3DMeshEditorObject::kClassRecord));
}

bool ListWeightMaps(const S3DSceneComposer::Controller &controller, SSystem::SStringArray &choices) {
  const S3DMeshEditorInterface *owner = GetInterface(controller);
  const S3DMeshEditor *mesh = owner != nullptr ? owner->GetMeshEditor() : nullptr;
  if (mesh == nullptr) return true;
  for (uint32_t m = 0; m < mesh->weightMapNames.count; ++m) {
    const SSystem::SString *name = mesh->weightMapNames.items[m];
    // A null name is added as an empty text so that list positions stay equal to map indices: maps
    // "a", null, "b" put "b" at 2.
    choices.AddCopy(name != nullptr ? *name : SSystem::SString());
  }
  return true;
}

void GetMaterials(const S3DSceneComposer::Controller &controller, S3DMaterial *materials[S3DMeshEditor::kLayerCount]) {
  S3DMeshEditorInterface *owner = GetInterface(controller);
  // All slots are written, so the caller may pass an uninitialised array.
  for (uint32_t k = 0; k < S3DMeshEditor::kLayerCount; ++k)
    materials[k] = owner != nullptr ? owner->GetMaterial(k) : nullptr;
}

void GetTransformation(const S3DSceneComposer::Controller &controller, S3DSceneComposer::Matrix3 &matrix,
                       S3DSceneComposer::Vector3 &translation) {
  // Both outputs are reset first, which gives a caller without an owner defined values.
  matrix = S3DSceneComposer::Matrix3{};
  translation = S3DSceneComposer::Vector3{};
  if (S3DSceneComposer::ItemSerializer *owner = controller.GetOwner()) owner->GetGlobalTransformation(matrix, translation);
}

}  // namespace MovenaGL::S3DMeshControllerOwner
