// Test doubles of the classes that link mesh-editor bridges: an item that is a bridge over an
// edit object of its own, and a controller that is one too (as a morph modifier is), each with
// a switch for its link. The controller keeps what the vertex notices it received said.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/composer/serializer/s3d_item_serializer.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_controller.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_bridge.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor_object.h"

namespace mesh_editor_test {

class BridgeItem : public MovenaGL::S3DSceneComposer::ItemSerializer, public MovenaGL::S3DMeshEditorBridge {
  BSL_DECLARE_RUNTIME_CLASS(BridgeItem)

 public:
  BridgeItem();
  ~BridgeItem() override;

  const MovenaGL::S3DMeshEditor *GetMeshEditor() const override { return editor; }
  MovenaGL::S3DMeshEditor *GetMeshEditor() override { return editor; }
  MovenaGL::S3DSceneComposer::ItemSerializer *GetLinkOwner() override { return this; }
  bool IsLinkEnabled() override { return linkEnabled; }

  MovenaGL::S3DMeshEditorObject object;
  MovenaGL::S3DMeshEditor *editor = &object;  // another editor may stand in
  bool linkEnabled = true;
  // What the item answers as a bridge when asked for one; null: itself.
  MovenaGL::S3DMeshEditorBridge *bridgeAnswer = nullptr;
};

class BridgeController : public MovenaGL::S3DMeshController, public MovenaGL::S3DMeshEditorBridge {
  BSL_DECLARE_RUNTIME_CLASS(BridgeController)

 public:
  BridgeController();

  const MovenaGL::S3DMeshEditor *GetMeshEditor() const override { return editor; }
  MovenaGL::S3DMeshEditor *GetMeshEditor() override { return editor; }
  MovenaGL::S3DSceneComposer::ItemSerializer *GetLinkOwner() override { return GetOwner(); }
  bool IsLinkEnabled() override { return linkEnabled; }
  MovenaGL::S3DMeshEditor *ApplyToMesh(MovenaGL::S3DMeshEditor *work, MovenaGL::S3DMeshEditor *) override {
    return work;
  }
  void OnNotifyUpdateVertex(const SSystem::SArraySet<IndexedPoint> &points,
                            const MovenaGL::S3DMeshEditor *sender) override;

  MovenaGL::S3DMeshEditorObject object;
  MovenaGL::S3DMeshEditor *editor = &object;
  bool linkEnabled = true;
  std::vector<IndexedPoint> noticedPoints;
  const MovenaGL::S3DMeshEditor *noticeSender = nullptr;
};

}  // namespace mesh_editor_test
