// The base of everything placed in a 3D scene: its placement block, link frame, colour
// effect, rendering phase, per-frame hooks and saved form.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scene3d/scene/graph/s3d_frame.h"
#include "scene3d/scene/graph/s3d_physics_object.h"
#include "scene3d/scene/graph/s3d_scene_listings.h"
#include "scene3d/scene/s3d_scene.h"
#include "system/object/s_reference.h"

namespace MovenaGL {

class S3DRenderBufferInterface;
class S3DRenderContextInterface;
class S3DRenderDevice;

// The placement block; saved as raw bytes.
struct S3DScene::SpaceInfo {
  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double position[3] = {0, 0, 0};
  uint32_t changedFlags = 0;
  uint32_t shadingOverride = 0;
  int32_t transparency = 0;
  uint32_t colorMultiplier = 0x00FFFFFF;
  uint32_t colorOffset = 0;
  uint32_t padding = 0;
};
static_assert(sizeof(S3DScene::SpaceInfo) == 120);
static_assert(offsetof(S3DScene::SpaceInfo, position) == 72);
static_assert(offsetof(S3DScene::SpaceInfo, changedFlags) == 96);
static_assert(offsetof(S3DScene::SpaceInfo, transparency) == 104);
static_assert(offsetof(S3DScene::SpaceInfo, colorOffset) == 112);

// A multiplier and an offset of 32-bit colours (three colour bytes, alpha on top).
struct S3DSceneColorPair {
  uint32_t multiplier;
  uint32_t offset;
};

// Render events of items and spaces; neither owns its listener.
class S3DScene::ItemEventListener {
 public:
  virtual void OnAttachRenderDevice(S3DRenderDevice *device) = 0;
  virtual void OnCollectRenderResources(S3DRenderDevice *device, uint64_t flags) = 0;
  virtual void OnRenderPhase(S3DScene *scene, int32_t phase) = 0;
  virtual void OnPreRender(S3DScene *scene, S3DRenderBufferInterface *buffer) = 0;
  virtual void OnDraw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) = 0;
  virtual void OnBeforeDraw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) = 0;
  virtual void OnAfterDraw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags) = 0;

 protected:
  ~ItemEventListener() = default;
};

// Item flag bits.
enum : uint32_t {
  sceneItemRender = 0x1,
  sceneItemPreRender = 0x2,
  sceneItemUpdate = 0x4,
  sceneItemPrepare = 0x8,
  sceneItemAbsolute = 0x10,
  sceneItemCameraPosition = 0x20,
  sceneItemCameraRelative = 0x40,
  sceneItemUnlinked = 0x70,
  sceneItemNearCull = 0x200,
  sceneItemFarCull = 0x400,
  sceneItemHidden = 0x800,
  sceneItemExcluded = 0x1000,
};

// Colour effect of a placement under a parent's pair (the link space's).
S3DSceneColorPair SceneComposeColor(const S3DScene::SpaceInfo &info, const S3DSceneColorPair *parent);

class S3DScene::Item : public S3DPhysicsScene::Object {
  BSL_DECLARE_RUNTIME_CLASS(Item)

 public:
  static constexpr uint32_t kBodyBytes = 128;

  Item() { SceneIdentity(linkMatrix_); }
  ~Item() override;

  int32_t SaveObject(SSystem::SFileInterface *stream) override;
  int32_t LoadObject(SSystem::SFileInterface *stream) override;

  S3DPhysicsScene::Actor *GetPhysicsActor() override { return nullptr; }
  S3DPhysicsScene::Object *GetPhysicsOwner() override { return this; }
  double *GetGlobalPosition(double position[3]) override;
  void SetGlobalPosition(const double position[3]) override;
  float *GetGlobalRotation(float quaternion[4]) override;
  void SetGlobalRotation(const float quaternion[4]) override;
  virtual const double *GetMatrix() { return info_.matrix; }
  virtual void SetMatrix(const double matrix[9]);
  virtual const double *GetPosition() { return info_.position; }
  virtual void SetPosition(const double position[3]);
  virtual void GetGlobalColorEffect(S3DSceneColorPair *pair);
  virtual void GetViewTransformation(double matrix[9], double position[3], Space *space);
  virtual void GetRelativeTransformation(double matrix[9], double position[3], const double frame[9],
                                         const double origin[3]);
  virtual void UpdateInScene(S3DScene * /*scene*/, double /*elapsed*/) {}
  virtual void PrepareInScene(S3DScene * /*scene*/) {}
  virtual void AttachRenderDevice(S3DRenderDevice *device);
  virtual void CollectRenderResources(S3DRenderDevice *device, uint64_t flags);
  virtual void OnRenderPhase(S3DScene *scene, int32_t phase);
  virtual void PreRender(S3DScene *scene, S3DRenderBufferInterface *buffer);
  virtual void Render(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags);
  virtual void AddToCollision(S3DScene * /*scene*/, S3DRenderBufferInterface * /*buffer*/) {}
  virtual void Draw(S3DScene *scene, S3DRenderContextInterface *context, uint64_t drawFlags);
  virtual int32_t LockScene(int64_t timeout_ms);
  virtual int32_t UnlockScene();
  virtual int32_t GetSceneLockCount();

  void GetLinkTransformation(double matrix[9], double position[3]);
  void GetGlobalTransformation(double matrix[9], double position[3]);
  void ChangeLinkSpace(Space *space);
  void AttachLinkSpace(Space *space);

  // The space whose item list holds the item, and the one whose frame it follows.
  Space *GetOwnerSpace() const;
  Space *GetLinkSpace() const;
  SSystem::SSyncReference &OwnerReference() { return owner_; }
  SSystem::SSyncReference &LinkReference() { return link_; }
  // Every space listing the item, kept by the spaces' own adds and detaches.
  SceneListings &Listings() { return listings_; }

  SpaceInfo &Info() { return info_; }
  const double *GetLinkMatrix() const { return linkMatrix_; }
  const double *GetLinkOffset() const { return linkOffset_; }
  void SetLinkFrame(const double matrix[9], const double offset[3]);
  int32_t GetRenderClass() const { return renderClass_; }
  void SetRenderClass(int32_t phase) { renderClass_ = phase; }
  int32_t GetOrderPriority() const { return orderPriority_; }
  void SetOrderPriority(int32_t priority) { orderPriority_ = priority; }
  uint32_t GetItemFlags() const { return itemFlags_; }
  void SetItemFlags(uint32_t flags) { itemFlags_ = flags; }
  uint32_t GetExtraPhaseMask() const { return extraPhaseMask_; }
  void SetExtraPhaseMask(uint32_t mask) { extraPhaseMask_ = mask; }
  // Bit n set: the item takes part in phase n (a render class past 31 wraps: never a shift out
  // of range).
  uint32_t GetPhaseBits() const { return (1u << (static_cast<uint32_t>(renderClass_) & 31)) | extraPhaseMask_; }
  bool TakesPartIn(int32_t phase) const {
    return renderClass_ == phase || (phase >= 0 && phase < 32 && ((extraPhaseMask_ >> phase) & 1) != 0);
  }
  ItemEventListener *GetEventListener() const { return listener_; }
  void SetEventListener(ItemEventListener *listener) { listener_ = listener; }

 protected:
  SSystem::SSyncReference owner_;
  SSystem::SSyncReference link_;
  SceneListings listings_;
  double linkMatrix_[9];
  double linkOffset_[3] = {0, 0, 0};
  ItemEventListener *listener_ = nullptr;
  SpaceInfo info_;
  int32_t renderClass_ = 9;
  int32_t orderPriority_ = 4;
  uint32_t itemFlags_ = 1;
  uint32_t extraPhaseMask_ = 0;
};

// Places a placement block on the target's stack: appended to the current transformation when
// linked (no bit of 0x70), else set to its world placement against the scene's view camera.
// A null colour passes none.
void ScenePlace(S3DScene *scene, S3DRenderBufferInterface *target, uint32_t flags, const S3DScene::SpaceInfo &info,
                const S3DSceneColorPair *colour);

// Whether the current origin of the target lies within the scene's near (or beyond its far)
// distance; a target that cannot answer its transformation never culls.
bool SceneIsCulled(S3DScene *scene, S3DRenderBufferInterface *target, uint32_t flags);

// Re-points a reference under the reference lock, only when it points elsewhere.
void ScenePointReference(SSystem::SSyncReference &reference, SSystem::SObject *target);

}  // namespace MovenaGL
