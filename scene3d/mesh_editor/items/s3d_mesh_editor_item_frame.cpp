// The mesh-editor item while a scene runs: when it rebuilds, how it gathers and sorts its
// instances, adds its colliders to the scene's collision, draws its four buffers once per
// instance, and takes particles and other items' instances as instances of its mesh.
#include <algorithm>
#include <cmath>

#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "common/movenagl/render/buffer/s3d_vertex_buffer.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/material/s3d_material.h"
#include "scene3d/composer/composition/s3d_composition.h"
#include "scene3d/composer/controller/s3d_controller.h"
#include "scene3d/items/instancing/s3d_particle_instances.h"
#include "scene3d/mesh_editor/items/s3d_item_frame_math.h"
#include "scene3d/mesh_editor/items/s3d_mesh_editor_serializer.h"
#include "scene3d/scene/collision/s3d_collision.h"

namespace MovenaGL {

void S3DMeshEditorSerializer::CollectFrameInstances() {
  CommitControllerChanges();
  SSystem::SCriticalSection::ScopedLock serializer(&lock_);
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  instancing_.collectedMatrices.count = 0;
  instancing_.collectedColours.count = 0;
  instancing_.collectedOwners.count = 0;
  instancing_.collectedSources.count = 0;
  S3DInstancingItemInterface::CollectInstances(instancing_, this);
}

void S3DMeshEditorSerializer::ApplySequencers(int32_t mode, double position) {
  ItemBasicSerializer::ApplySequencers(mode, position);
  if (mode != 3) return;
  CollectFrameInstances();
  SSystem::SCriticalSection::ScopedLock serializer(&lock_);
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  if (!instancing_.staticsLeadCollected) return;
  for (S3DSceneComposer::Controller *controller : controllers_) {
    if (controller == nullptr || controller->IsDisabled()) continue;
    if (auto *potential = BSLCast<S3DPotentialInstancingInterface>(controller)) {
      potential->ObservePotentialInstances(instancing_.collectedMatrices.items, instancing_.collectedColours.items,
                                           instancing_.collectedMatrices.count);
    }
  }
}

void S3DMeshEditorSerializer::PrepareInScene(S3DScene *scene) {
  CollectFrameInstances();
  if ((itemFlags_ & (sceneItemRender | sceneItemPreRender)) != 0) RebuildRenderMesh(scene);
}

void S3DMeshEditorSerializer::OnCollectRenderResources(S3DRenderDevice *device, uint64_t flags) {
  ItemBasicSerializer::ItemSerializer::OnCollectRenderResources(device, flags);
  if (!freeze_) return;
  S3DSceneComposer::Composition *composition = GetComposition();
  S3DScene *scene = composition != nullptr ? composition->GetScene() : nullptr;
  if (scene == nullptr) return;
  RebuildRenderMesh(scene);
  if (device == nullptr) return;
  for (uint32_t k = 0; k < kSlots; ++k) {
    if (buffers_[k]->GetMeshCount() != 0) device->CommitVertexBuffer(buffers_[k].get(), 10);
  }
}

void S3DMeshEditorSerializer::OnRenderPhase(S3DScene *scene, int32_t phase) {
  ItemBasicSerializer::ItemSerializer::OnRenderPhase(scene, phase);
  if (phase != 3) return;
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  S3DInstancingItemInterface::ResetPickIndexMap(instancing_);
  if (!SortsInstances()) return;
  double m[9], p[3];
  S3DScene::Item::GetGlobalTransformation(m, p);
  S3DInstancingItemInterface::CullAndSortInstances(instancing_, scene, m, p, 0.0f, 3.14159265358979323846f);
}

void S3DMeshEditorSerializer::OnPreRender(S3DScene *scene, S3DRenderBufferInterface *buffer) {
  ItemBasicSerializer::ItemSerializer::OnPreRender(scene, buffer);
  if (!enableCollider_ && !enableColliderAll_) return;
  if (collisionDirty_) RebuildColliders(mesh_);
  auto *set = buffer != nullptr ? BSLCast<S3DCollision>(static_cast<BSLObject *>(buffer)) : nullptr;
  if (set == nullptr) return;
  set->SetUserClassesMask(static_cast<uint32_t>(colliderClasses_));
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  set->BeginBatchBuild();
  const uint32_t statics = instancing_.staticsLeadCollected ? 0 : instancing_.staticMatrices.count;
  const uint32_t supplied = instancing_.collectedMatrices.count;
  // The threshold compares with the alpha byte; past 255 nothing collides.
  auto opaque = [this](const Color3D &c) { return static_cast<int64_t>(c.rgbMul >> 24) >= collisionAlpha_; };
  for (uint32_t k = 0; k < kSlots; ++k) {
    if (colliderCounts_[k] == 0) continue;
    S3DCollision *collider = colliders_[k].get();
    for (uint32_t i = 0; i < statics; ++i) {
      const Color3D c = i < instancing_.staticColours.count ? instancing_.staticColours.items[i] : kInstanceDefaultColour;
      if (opaque(c)) set->AddColliderObject(collider, instancing_.staticMatrices.items[i].m, i);
    }
    for (uint32_t j = 0; j < supplied; ++j) {
      const Color3D c =
          j < instancing_.collectedColours.count ? instancing_.collectedColours.items[j] : kInstanceDefaultColour;
      if (opaque(c)) set->AddColliderObject(collider, instancing_.collectedMatrices.items[j].m, uint64_t{statics} + j);
    }
  }
  set->EndBatchBuild();
}

void S3DMeshEditorSerializer::OnDraw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) {
  ItemBasicSerializer::ItemSerializer::OnDraw(scene, context, drawFlags);
  if (context == nullptr) return;
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  auto draw = [&](S3DMaterial *material, S3DVertexBuffer *buffer, const SSystem::SArray<S3DInstanceMatrix> &matrices,
                  const SSystem::SArray<Color3D> &colours) {
    if (matrices.count == 0) return;
    const Color3D *c = colours.count >= matrices.count ? colours.items : nullptr;
    context->AddVertexBuffer(material, 0, buffer, 0, -1, matrices.count, matrices.items[0].m, c);
  };
  for (uint32_t k = 0; k < kSlots; ++k) {
    S3DMaterial *material = materials_[k];
    if (renderCounts_[k] == 0 || material == nullptr) continue;
    if ((material->GetSurfaceAttribute().flagsShading & drawFlags) != 0) continue;
    S3DVertexBuffer *buffer = buffers_[k].get();
    if (SortsInstances()) {
      draw(material, buffer, instancing_.visibleMatrices, instancing_.visibleColours);
      continue;
    }
    if (!instancing_.staticsLeadCollected) draw(material, buffer, instancing_.staticMatrices, instancing_.staticColours);
    draw(material, buffer, instancing_.collectedMatrices, instancing_.collectedColours);
  }
}

void S3DMeshEditorSerializer::AppendFrameInstances(const S3DInstanceMatrix *matrices, const Color3D *colours,
                                                   uint64_t count, S3DSceneComposer::ItemSerializer *owner) {
  SSystem::SCriticalSection::ScopedLock lock(&instancing_.lock);
  // Feeders looping within a frame cannot grow the list without end.
  const uint64_t held = instancing_.collectedMatrices.count;
  if (held >= kMaxFrameInstances) return;
  S3DInstancingItemInterface::AppendInstances(instancing_, matrices, colours, std::min(count, kMaxFrameInstances - held),
                                              owner);
}

void S3DMeshEditorSerializer::AddTemporaryInstances(const S3DInstanceMatrix *matrices, const Color3D *colours,
                                                    uint64_t count, S3DSceneComposer::ItemSerializer *source) {
  if (count == 0 || matrices == nullptr) return;
  SSystem::SCriticalSection::ScopedLock lock(&itemLock_);
  AppendFrameInstances(matrices, colours, count, source);
}

bool S3DMeshEditorSerializer::GetAnimationDuration(double *seconds) {
  if (seconds != nullptr) *seconds = 0;
  return false;
}

void S3DMeshEditorSerializer::GetInverseTransformation(double matrix[9], double translation[3]) {
  double m[9], p[3];
  S3DScene::Item::GetGlobalTransformation(m, p);
  S3DInverse3x3(matrix, m);
  S3DApply3x3(translation, matrix, p);
  for (int i = 0; i < 3; ++i) translation[i] = -translation[i];
}

void S3DMeshEditorSerializer::AddParticleSprites(uint64_t count, const float *positions, const int64_t *,
                                                 const uint32_t *colours, const float *sizes,
                                                 const float *orientations, const float *aspects) {
  if (count == 0 || positions == nullptr) return;
  SSystem::SCriticalSection::ScopedLock lock(&itemLock_);
  count = std::min(count, kMaxFrameInstances);
  particleMatrices_.resize(count);
  particleColours_.resize(count);
  S3DParticleSpriteInstances(count, positions, colours, sizes, orientations, aspects, particleMatrices_.data(),
                             particleColours_.data());
  AppendFrameInstances(particleMatrices_.data(), particleColours_.data(), count, this);
}

void S3DMeshEditorSerializer::AddParticleInstances(uint64_t count, const float *positions,
                                                   const S3DParticleSerializer::ParticleInstance *instances,
                                                   const int64_t *, const uint32_t *colours, const float *matrices) {
  if (count == 0 || positions == nullptr || instances == nullptr) return;
  SSystem::SCriticalSection::ScopedLock lock(&itemLock_);
  count = std::min(count, kMaxFrameInstances);
  particleMatrices_.resize(count);
  particleColours_.resize(count);
  const uint64_t n = S3DParticleRunInstances(count, positions, instances, colours, matrices, particleMatrices_.data(),
                                             particleColours_.data());
  AppendFrameInstances(particleMatrices_.data(), particleColours_.data(), n, this);
}

}  // namespace MovenaGL
