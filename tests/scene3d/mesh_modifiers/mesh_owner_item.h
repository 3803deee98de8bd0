// A stand-in for the mesh-editor item a mesh controller is attached to: an item that offers
// its mesh, its materials and its frame through the mesh-editing interface.
#pragma once

#include <cstdint>

#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_interface.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_object.h"

namespace mesh_modifier_test {

class MeshOwnerItem : public MovenaGL::S3DSceneComposer::ItemSerializer, public MovenaGL::S3DMeshEditorInterface {
  BSL_DECLARE_RUNTIME_CLASS(MeshOwnerItem)

 public:
  MeshOwnerItem();
  const MovenaGL::S3DMeshEditor *GetMeshEditor() const override { return &mesh; }
  MovenaGL::S3DMeshEditor *GetMeshEditor() override { return &mesh; }
  uint64_t RefreshOutput(uint64_t, uint64_t) override { return ++refreshes; }
  MovenaGL::S3DMaterial *GetMaterial(uint64_t slot) override { return slot < 4 ? materials[slot] : nullptr; }

  MovenaGL::S3DMeshEditorObject mesh;
  MovenaGL::S3DMaterial *materials[4] = {nullptr, nullptr, nullptr, nullptr};
  uint64_t refreshes = 0;
};

}  // namespace mesh_modifier_test
