// A scene item that shows one model: it draws a range of the model's meshes (those whose
// material matches a mask), gives the scene's collision set the shape of a collision model,
// commits the model's textures and buffers to the device, and applies its local shader while
// it draws.
#pragma once

#include <cstdint>

#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/graph/s3d_local_shader.h"
#include "scene3d/scene/graph/s3d_scene_item.h"

namespace MovenaGL {

class S3DVertexBufferInterface;

class S3DScene::ModelItem : public S3DScene::Item, public S3DScene::LocalShader {
  BSL_DECLARE_RUNTIME_CLASS(ModelItem)

 public:
  // The shading flags a context had and those the item set while it draws.
  struct RenderState {
    uint64_t previous;
    uint64_t current;
  };

  ModelItem();
  ~ModelItem() override = default;
  ModelItem(const ModelItem &) = delete;
  ModelItem &operator=(const ModelItem &) = delete;

  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;
  void CollectRenderResources(S3DRenderDevice *device, uint64_t flags) override;
  void AddToCollision(S3DScene *scene, S3DRenderBufferInterface *buffer) override;
  void Draw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) override;

  // The models are not owned. A display model makes the item drawn, a collision model makes
  // it reach the collision rebuild; options bit 0 builds the item's own collision set now.
  virtual void SetModel(S3DVertexBufferInterface *model);
  virtual void SetCollisionModel(S3DVertexBufferInterface *model, uint32_t options);
  virtual bool BuildCollision();

  // Pushes the context's transformation and sets the item's shading, shader, uniforms and
  // offset border; the caller pops.
  void ApplyRenderState(S3DRenderContextInterface *context, RenderState *state);
  // Renders meshes [first, end) of the model whose material shares a bit with the mask (every
  // mesh for mask 0), one call per run of matching meshes.
  static void RenderMeshRuns(S3DRenderContextInterface *context, S3DVertexBufferInterface *model, uint64_t mask,
                             uint64_t drawFlags, int64_t first, int64_t end);

  S3DVertexBufferInterface *GetModel() const { return model_; }
  S3DVertexBufferInterface *GetCollisionModel() const { return collisionModel_; }
  S3DCollision &GetOwnCollision() { return ownCollision_; }
  bool HasOwnCollision() const { return ownCollisionBuilt_; }

  uint64_t meshFlags_ = 0;
  uint64_t materialMask_ = 0;
  int64_t firstMesh_ = 0;
  int64_t endMesh_ = -1;
  bool borderOverride_ = false;
  uint32_t borderColor_ = 0;
  float borderCoefficients_[2] = {0, 0};
  int32_t collisionClass_ = 3;

 protected:
  // For items that add to their collision set after the model's shape is in.
  void SetOwnCollisionBuilt(bool built) { ownCollisionBuilt_ = built; }

 private:
  S3DVertexBufferInterface *model_ = nullptr;
  S3DVertexBufferInterface *collisionModel_ = nullptr;
  bool ownCollisionBuilt_ = false;
  S3DCollision ownCollision_;
};

}  // namespace MovenaGL
