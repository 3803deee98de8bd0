// The controllers of a mesh-editor item that act as its modifier stack: each receives the mesh
// as the controllers before it left it and changes it further. The item's class names this one
// `S3DMeshEditorSerializer::MeshController`; it stands here, apart from the item, so that the
// modifiers need only this header and the editor's.
#pragma once

#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/mesh_editor/editor/s3d_mesh_editor.h"

namespace MovenaGL {

class S3DMeshController : public S3DSceneComposer::Controller {
  BSL_DECLARE_RUNTIME_CLASS(S3DMeshController)

 public:
  // `tagName` is static text the controller never frees.
  explicit S3DMeshController(const wchar_t *tagName) : Controller(tagName) {}
  ~S3DMeshController() override = default;

  // Modifies `work` (never the item's own mesh) and returns the mesh the chain goes on with.
  // `source` is the item's own mesh, which the chain started from; patches of the two are
  // matched by index, and per-vertex data of `source` is read only where the matching patches
  // have the same vertex count.
  virtual S3DMeshEditor *ApplyToMesh(S3DMeshEditor *work, S3DMeshEditor *source) = 0;
};

}  // namespace MovenaGL
