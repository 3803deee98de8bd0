// A script controller that fills the meshes of a mesh-buffer item: each build or update (made
// while the item holds its lock) calls the script's "addMesh" or "updateMesh" with the
// item's vertex buffers.
#pragma once

#include "bindings/sorvath/hosting/scene/scene_custom_controller.h"
#include "scene3d/items/meshes/buffer/s3d_mesh_buffer_item_serializer.h"

namespace Sorvath {

class SceneMeshController : public SceneCustomController, public MovenaGL::S3DMeshBufferItemSerializer::MeshInterface {
  BSL_DECLARE_RUNTIME_CLASS(SceneMeshController)

 public:
  SceneMeshController(LVirtualMachine &vm, LObject &object, const char32_t *tag);
  ~SceneMeshController() override;
  static SceneMeshController *CreateFor(LVirtualMachine &vm, LObject &object, const char32_t *tag);

  void BuildMesh(MovenaGL::S3DScene *scene, MovenaGL::S3DSceneComposer::ItemCommonSerializer *item,
                 MovenaGL::S3DVertexBufferInterface *const *buffers, uint32_t count) override;
  void UpdateMesh(MovenaGL::S3DScene *scene, MovenaGL::S3DSceneComposer::ItemCommonSerializer *item,
                  MovenaGL::S3DVertexBufferInterface *const *buffers, uint32_t count) override;

 private:
  void CallMesh(const char32_t *name, MovenaGL::S3DScene *scene, MovenaGL::S3DSceneComposer::ItemCommonSerializer *item,
                MovenaGL::S3DVertexBufferInterface *const *buffers, uint32_t count);

  LClass *m_pVertexBufferClass = nullptr;
  LClass *m_pVertexBufferArrayClass = nullptr;
};

}  // namespace Sorvath
