// The node of the scene graph: a frame in its link space, a colour effect, child spaces,
// items, timers and effectors (none owned), a local shader, and the per-frame walks.
#pragma once

#include <cstdint>

#include "common/movenagl/object/mgl_object.h"
#include "scene3d/scene/graph/s3d_local_shader.h"
#include "scene3d/scene/graph/s3d_scene_item.h"
#include "scene3d/scene/graph/s3d_scene_listings.h"
#include "scene3d/scene/graph/s3d_scene_pointer_list.h"
#include "scene3d/scene/graph/s3d_space_mask_word.h"
#include "system/object/s_reference.h"

namespace MovenaGL {

class MGLImageObject;

class S3DScene::DrawLayerEffector {
 public:
  virtual int32_t GetLayerOrder() = 0;
  // Colour targets needed before Apply: bit 0 a private copy of the colour image, bit i the
  // scene's additional target i.
  virtual uint32_t GetLayerMask() = 0;
  virtual int32_t Apply(S3DScene *scene, S3DRenderContextInterface *context, MGLImageObject *const *images,
                        uint32_t count, MGLImageObject *depth) = 0;

 protected:
  ~DrawLayerEffector() = default;
};

class S3DScene::Space : public MGLObject,
                        public S3DScene::LocalShader,
                        public S3DScene::SpaceInfo,
                        public S3DScene::DrawLayerEffector {
  BSL_DECLARE_RUNTIME_CLASS(Space)

 public:
  Space() { SceneIdentity(linkMatrix_); }
  ~Space() override;

  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;

  virtual S3DScene *GetScene();
  virtual void ApplyLinkTransformation(double matrix[9], double position[3]);
  virtual double *GetGlobalPosition(double position[3]);
  virtual void GetGlobalColorEffect(S3DSceneColorPair *pair);
  virtual void GetViewTransformation(double matrix[9], double position[3], Space *target);
  virtual const double *GetMatrix() { return SpaceInfo::matrix; }
  virtual void SetMatrix(const double m[9]);
  virtual const double *GetPosition() { return SpaceInfo::position; }
  virtual void SetPosition(const double p[3]);
  int32_t GetLayerOrder() override { return layerOrder_; }
  uint32_t GetLayerMask() override;
  int32_t Apply(S3DScene *scene, S3DRenderContextInterface *context, MGLImageObject *const *images,
                uint32_t count, MGLImageObject *depth) override;
  virtual void Update(S3DScene *scene, uint32_t elapsed);
  // A space whose children write into it while they update (a bone's children push their
  // parent) keeps its subtree's update on the thread that updates it.
  virtual bool UpdatesChildrenInline() const { return false; }
  virtual void FinishTimers(S3DScene *scene);
  virtual void CommitChanges() {}
  // Recomputes the effective flags and phase masks of the subtree; a space that is not
  // visible keeps its own and its children's masks, not its items'.
  void CollectPhaseMasks(bool visible);
  // The effective words of a walk that gathered `flags` and `phases` from the items and
  // children: the one store every walk makes (threads read them without the walk's locks).
  void StoreEffectiveMasks(uint32_t flags, uint32_t phases) {
    effectiveFlags_ = flags | ownFlags_;
    effectivePhaseMask_ = (phases | phaseMask_) & ~excludedPhases_;
  }
  virtual void AttachRenderDevice(S3DRenderDevice *device);
  virtual void CollectRenderResources(S3DRenderDevice *device, uint64_t flags);
  virtual void OnRenderPhase(S3DScene *scene, int32_t phase);
  virtual void PreRender(S3DScene *scene, S3DRenderBufferInterface *buffer, uint32_t phaseMask);
  virtual void Render(S3DScene *scene, S3DRenderContextInterface *context, uint32_t inheritedShading,
                      int32_t phase, uint64_t drawFlags);
  virtual void RenderSpaceContent(S3DScene * /*scene*/, S3DRenderContextInterface * /*context*/,
                                  int32_t /*phase*/, uint64_t /*drawFlags*/) {}
  virtual int32_t LockScene(int64_t timeout_ms);
  virtual int32_t UnlockScene();
  virtual int32_t GetSceneLockCount();

  void AddItem(Item *item);
  bool DetachItem(Item *item);
  // Ignores null, the space itself and its owners (a cycle would make every walk endless).
  void AddChildSpace(Space *space);
  bool DetachChildSpace(Space *space);
  void UnlinkItems();
  void UnlinkChildSpaces();
  void AddTimer(Timer *timer);
  void ChangeLinkSpace(Space *space);
  void AttachLinkSpace(Space *space);
  void GetLinkTransformation(double matrix[9], double position[3]);
  // Makes the scene the owner of a root space.
  void AttachToScene(S3DScene *scene);
  // Hands an object removed while a pass may still reach it to the space, which deletes it.
  void DeferDeletion(MGLObject *object) { deferred_.Append(object); }

  Space *GetOwnerSpace() const;
  Space *GetLinkSpace() const;
  SSystem::SSyncReference &OwnerReference() { return owner_; }
  SSystem::SSyncReference &LinkReference() { return link_; }
  // Every space listing this one as a child.
  SceneListings &Listings() { return listings_; }
  SpaceInfo &Info() { return *this; }
  void SetLinkFrame(const double matrix[9], const double offset[3]);
  void GetLinkFrame(double matrix[9], double offset[3]) const;

  const ScenePointerList<Space> &Children() const { return children_; }
  const ScenePointerList<Item> &Items() const { return items_; }
  const ScenePointerList<Timer> &Timers() const { return timers_; }
  ScenePointerList<DrawLayerEffector> &Effectors() { return effectors_; }
  ScenePointerList<MGLObject> &DeferredDeletions() { return deferred_; }

  S3DSpaceMaskWord effectiveFlags_{1};
  S3DSpaceMaskWord effectivePhaseMask_{0};
  uint32_t ownFlags_ = 0;
  uint32_t phaseMask_ = 0;
  uint32_t excludedPhases_ = 0;
  int32_t layerOrder_ = 0;
  uint32_t layerMask_ = 0;
  float layerOpacity_ = 0.0f;
  int32_t screenColorMode_ = 0;
  int32_t screenDepthMode_ = 0;
  ItemEventListener *listener_ = nullptr;
  DrawLayerEffector *layerEffector_ = nullptr;

 private:
  void DeleteOwnedTimers();
  void ReleaseMembers();

  SSystem::SSyncReference owner_;
  SSystem::SSyncReference link_;
  SceneListings listings_;
  double linkMatrix_[9];
  double linkOffset_[3] = {0, 0, 0};
  ScenePointerList<DrawLayerEffector> effectors_;
  ScenePointerList<Space> children_;
  ScenePointerList<Item> items_;
  ScenePointerList<Timer> timers_;
  ScenePointerList<MGLObject> deferred_;
};

}  // namespace MovenaGL
