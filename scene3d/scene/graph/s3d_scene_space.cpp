/*
 * Keeps one node of the scene tree and drives its subtree; the tree passes visit the child spaces
 * before the items. CollectPhaseMasks gathers flags and phases from the bottom up, and the render
 * passes read the children's gathered masks to skip whole branches, so it must run again after
 * those flags change. Two references tie a space upward: the owner leads to the scene and its
 * lock, the link gives the frame that placements and colours build on. Adding and detaching keep
 * the lists, the listings and both references in step. Saving writes the lists as object names,
 * which loading resolves through the current mapper.
 */
#include "scene3d/scene/graph/s3d_scene_space.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "common/movenagl/render/context/s3d_render_context_interface.h"
#include "common/movenagl/render/s3d_custom_shader.h"
#include "common/movenagl/render/s3d_render_buffer_interface.h"
#include "scene3d/scene/animation/s3d_scene_timer.h"
#include "scene3d/scene/collision/s3d_collision.h"
#include "scene3d/scene/graph/s3d_owner_space_leave.h"
#include "scene3d/scene/graph/s3d_scene_stream.h"
#include "scene3d/scene/graph/s3d_space_ancestry.h"
#include "scene3d/scene/s3d_scene_scopes.h"
#include "system/file/s_file_interface.h"

namespace MovenaGL {

namespace {

BSLObject *CreateSpace() { return static_cast<MGLObject *>(new S3DScene::Space); }

MGLObject *AsObject(S3DScene::Space *space) { return space != nullptr ? static_cast<MGLObject *>(space) : nullptr; }

// Gives null for null and for an object of another class, so callers can pass whatever a reference
// points to and test only the result.
S3DScene::Space *AsSpace(SSystem::SObject *object) {
  return object != nullptr ? BSLCast<S3DScene::Space>(static_cast<BSLObject *>(object)) : nullptr;
}

// The mask of the shading bits an override controls, from the effective override word.
uint64_t ShadingFromOverride(uint64_t flags, uint32_t effective) {
  // Effective bits 0x1, 0x2, 0x4 and 0x10 map to 0x8, 0x80000, 0x1000000000 and 0x2000000000. With
  // flags 0x9 and effective 0x2 the result is 0x80001: 0x1 is untouched, 0x8 is cleared and
  // 0x80000 is set.
  constexpr uint64_t kControlled = 0x8 | 0x80000 | 0x1000000000ull | 0x2000000000ull;
  uint64_t u = flags & ~kControlled;
  if ((effective & 0x17) != 0) {
    if (effective & 0x1) u |= 0x8;
    if (effective & 0x2) u |= 0x80000;
    if (effective & 0x4) u |= 0x1000000000ull;
    if (effective & 0x10) u |= 0x2000000000ull;
  }
  return u;
}

}  // namespace

BSL_IMPLEMENT_CREATABLE_CLASS(S3DScene::Space, "MovenaGL::S3DScene::Space", CreateSpace, MGLObject,
                              S3DScene::LocalShader)

S3DScene::Space::~Space() {
  // Comes first, while the references and listings of this space are still intact; the lists that
  // hold it must drop it before its memory goes.
  LeaveOwnerSpace(this);
  // What it still lists forgets it.
  UnlinkChildSpaces();
  UnlinkItems();
  DeleteOwnedTimers();
  // Objects in deferred_ belong to the space and end with it, whereas child spaces and items were
  // only unlinked above.
  for (uint32_t i = 0; i < deferred_.count; ++i) delete deferred_.items[i];
  deferred_.Free();
  link_.Detach();
  owner_.Detach();
}

void S3DScene::Space::DeleteOwnedTimers() {
  for (uint32_t i = 0; i < timers_.count; ++i) {
    Timer *timer = timers_.items[i];
    // Only timers marked for deletion when done are owned by the list. The others are just dropped
    // from it and live on.
    if (timer != nullptr && timer->IsDeletedWhenDone()) delete timer;
    timers_.items[i] = nullptr;
  }
  timers_.count = 0;
}

S3DScene::Space *S3DScene::Space::GetOwnerSpace() const { return AsSpace(owner_.GetTarget()); }
S3DScene::Space *S3DScene::Space::GetLinkSpace() const { return AsSpace(link_.GetTarget()); }

void S3DScene::Space::AttachToScene(S3DScene *scene) { ScenePointReference(owner_, scene); }

void S3DScene::Space::SetLinkFrame(const double matrix[9], const double offset[3]) {
  std::memcpy(linkMatrix_, matrix, sizeof linkMatrix_);
  std::memcpy(linkOffset_, offset, sizeof linkOffset_);
}

// Climbs the owner chain, not the link chain. The result is null when the chain ends, or meets an
// object that is neither a scene nor a space.
S3DScene *S3DScene::Space::GetScene() {
  SSystem::SObject *owner = owner_.GetTarget();
  // Bounded: AddChildSpace refuses cycles, and a corrupt chain still ends.
  for (int depth = 0; owner != nullptr && depth < 4096; ++depth) {
    if (S3DScene *scene = BSLCast<S3DScene>(static_cast<BSLObject *>(owner))) return scene;
    Space *space = AsSpace(owner);
    if (space == nullptr) return nullptr;
    owner = space->owner_.GetTarget();
  }
  return nullptr;
}

// The frame this space's own placement is measured in, expressed in world terms: the link space's
// world frame combined with the stored link frame. With no rotation, a link space at (10, 0, 0)
// and a link offset of (0, 5, 0) give position (10, 5, 0).
void S3DScene::Space::GetLinkTransformation(double matrix[9], double position[3]) {
  Space *space = GetLinkSpace();
  if (space == nullptr || (effectiveFlags_ & sceneItemAbsolute) != 0) {
    SceneIdentity(matrix);
    position[0] = position[1] = position[2] = 0;
    return;
  }
  double s[9], o[3], l[3];
  // ApplyLinkTransformation calls back into GetLinkTransformation for the next space up, so the
  // two climb the link chain in turns until a space has no link or carries an unlinking flag.
  space->ApplyLinkTransformation(s, o);
  SceneApply(l, s, linkOffset_);
  for (int i = 0; i < 3; ++i) position[i] = o[i] + l[i];
  SceneMultiply(matrix, s, linkMatrix_);
}

void S3DScene::Space::GetLinkFrame(double matrix[9], double offset[3]) const {
  std::memcpy(matrix, linkMatrix_, sizeof linkMatrix_);
  std::memcpy(offset, linkOffset_, sizeof linkOffset_);
}

void S3DScene::Space::ApplyLinkTransformation(double m[9], double p[3]) {
  // The test covers all of 0x70, so a space placed absolutely or against the camera reports its
  // own matrix and position unchanged.
  if (GetLinkSpace() == nullptr || (effectiveFlags_ & sceneItemUnlinked) != 0) {
    std::memcpy(m, SpaceInfo::matrix, sizeof SpaceInfo::matrix);
    std::memcpy(p, SpaceInfo::position, sizeof SpaceInfo::position);
    return;
  }
  // The offset is turned by the link frame before it is added, and the link matrix stands on the
  // left of the product, so the own placement applies first and the frame after it.
  double l[9], o[3], v[3];
  GetLinkTransformation(l, o);
  SceneApply(v, l, SpaceInfo::position);
  for (int i = 0; i < 3; ++i) p[i] = o[i] + v[i];
  SceneMultiply(m, l, SpaceInfo::matrix);
}

double *S3DScene::Space::GetGlobalPosition(double p[3]) {
  std::memcpy(p, SpaceInfo::position, sizeof SpaceInfo::position);
  if ((effectiveFlags_ & sceneItemAbsolute) != 0) return p;
  Space *q = GetLinkSpace();
  for (int depth = 0; q != nullptr && depth < 4096; ++depth) {
    SceneApply(p, q->SpaceInfo::matrix, p);
    for (int i = 0; i < 3; ++i) p[i] += q->SpaceInfo::position[i];
    // An absolute ancestor still contributes its own matrix and position, so the test follows
    // their use; what lies above it must not be added.
    if ((q->effectiveFlags_ & sceneItemAbsolute) != 0) break;
    q = q->GetLinkSpace();
  }
  return p;
}

// Recurses to the topmost link space and composes on the way back, so every space works on the
// finished pair of its parent. A space without a link composes with no parent at all.
void S3DScene::Space::GetGlobalColorEffect(S3DSceneColorPair *pair) {
  Space *space = GetLinkSpace();
  if (space == nullptr) {
    *pair = SceneComposeColor(*this, nullptr);
    return;
  }
  S3DSceneColorPair parent{0x00FFFFFF, 0};
  space->GetGlobalColorEffect(&parent);
  *pair = SceneComposeColor(*this, &parent);
}

// Gives the placement relative to target, or to the top of the link chain when target is null.
// Without rotation, a space at (1, 0, 0) linked to one at (5, 0, 0) gives (1, 0, 0) against that
// space and (6, 0, 0) against null.
void S3DScene::Space::GetViewTransformation(double m[9], double p[3], Space *target) {
  std::memcpy(m, SpaceInfo::matrix, sizeof SpaceInfo::matrix);
  std::memcpy(p, SpaceInfo::position, sizeof SpaceInfo::position);
  Space *q = GetLinkSpace();
  for (int depth = 0; q != nullptr && depth < 4096; ++depth) {
    // Tested before the ancestor's placement is applied: once the climb reaches target, the values
    // gathered so far are already in its frame.
    if (q == target) return;
    SceneMultiply(m, q->SpaceInfo::matrix, m);
    SceneApply(p, q->SpaceInfo::matrix, p);
    for (int i = 0; i < 3; ++i) p[i] += q->SpaceInfo::position[i];
    q = q->GetLinkSpace();
  }
  if (target == nullptr) return;
  // The target is not above this space, so the gathered placement is converted from the top of the
  // chain into the target's frame.
  double s[9], o[3];
  target->ApplyLinkTransformation(s, o);
  SceneReexpress(m, p, s, o);
}

void S3DScene::Space::SetMatrix(const double m[9]) {
  std::memcpy(SpaceInfo::matrix, m, sizeof SpaceInfo::matrix);
  // Bit 1 records a new matrix and bit 2 a new position. The bits add up, so setting both leaves 3
  // until something clears them.
  changedFlags |= 1;
}

void S3DScene::Space::SetPosition(const double p[3]) {
  std::memcpy(SpaceInfo::position, p, sizeof SpaceInfo::position);
  changedFlags |= 2;
}

// The union of the space's own layers and those of its effectors, including the layer effector, so
// a layer needed by just one of them is still in the mask.
uint32_t S3DScene::Space::GetLayerMask() {
  uint32_t mask = layerMask_;
  for (uint32_t i = 0; i < effectors_.count; ++i)
    if (effectors_.items[i] != nullptr) mask |= effectors_.items[i]->GetLayerMask();
  if (layerEffector_ != nullptr) mask |= layerEffector_->GetLayerMask();
  return mask;
}

int32_t S3DScene::Space::Apply(S3DScene *scene, S3DRenderContextInterface *context, MGLImageObject *const *images,
                               uint32_t count, MGLImageObject *depth) {
  // A layer effector replaces the plain drawing below entirely, and its result is passed on
  // unchanged.
  if (layerEffector_ != nullptr) return layerEffector_->Apply(scene, context, images, count, depth);
  // Without an effector only the first image is drawn; having nothing to draw, or nowhere to draw
  // it, counts as success.
  if (count == 0 || images == nullptr || images[0] == nullptr || context == nullptr) return 0;
  MGLPaintParam param{};
  // The paint record counts transparency (0 opaque), the layer opacity the other way round.
  // The range is applied before rounding: lroundf gives nothing usable past long's range.
  const float scaled = layerOpacity_ * 256.0f;
  // The negated comparison also sends a NaN to 0. An opacity of 0.25 scales to 64 and gives
  // transparency 192; 1.0 or more gives 256 and transparency 0.
  const long opacity = !(scaled > 0.0f) ? 0L : scaled >= 256.0f ? 256L : std::lroundf(scaled);
  param.nTransparency = static_cast<int32_t>(256 - opacity);
  return context->DrawImage(&param, images[0], nullptr);
}

// Timers run first, so children and items update after any change the timers have made in this
// step.
void S3DScene::Space::Update(S3DScene *scene, uint32_t elapsed) {
  if (timers_.count != 0) {
    // The count is read again on each turn, so a timer added by a running timer is reached in the
    // same loop.
    for (uint32_t i = 0; i < timers_.count; ++i) {
      Timer *timer = timers_.items[i];
      if (timer == nullptr || !timer->OnTimer(scene, this, elapsed)) continue;
      if (timer->IsDeletedWhenDone()) delete timer;
      // A finished timer leaves a null slot instead of being removed at once, which keeps the
      // index valid; Compact closes the gaps after the loop.
      timers_.items[i] = nullptr;
    }
    timers_.Compact();
    if (scene != nullptr) scene->OnSpaceTimers();
  }
  for (uint32_t i = 0; i < children_.count; ++i) {
    Space *child = children_.items[i];
    if (child == nullptr || (child->ownFlags_ & sceneItemExcluded) != 0) continue;
    // Inside a scene pass the child is handed over as a task, unless this space asks for inline
    // updates. The lambda captures by value, so each task keeps its own child pointer after the
    // loop has moved on.
    if (scene != nullptr && scene->GetPassDepth() != 0 && !UpdatesChildrenInline())
      scene->RunSpaceTask([=] { child->Update(scene, elapsed); });
    else
      child->Update(scene, elapsed);
  }
  for (uint32_t i = 0; i < items_.count; ++i) {
    Item *item = items_.items[i];
    if (item != nullptr && (item->GetItemFlags() & sceneItemUpdate) != 0) item->UpdateInScene(scene, elapsed);
  }
}

// Visible tells whether this space and the spaces above it are free of the hidden flag. Children
// are visited even when it is false, so that their stored masks are refreshed too instead of
// keeping old phases.
void S3DScene::Space::CollectPhaseMasks(bool visible) {
  uint32_t flags = 0, phases = 0;
  for (uint32_t i = 0; i < children_.count; ++i) {
    Space *child = children_.items[i];
    if (child == nullptr || (child->ownFlags_ & sceneItemExcluded) != 0) continue;
    // The child must finish first, because its effective masks are read right after this call.
    // With effective flags 0x803 it passes on 0x3, as the mask 0x1E00 removes the hidden bit.
    child->CollectPhaseMasks(visible && (child->ownFlags_ & sceneItemHidden) == 0);
    // A child's culling, hidden and excluded bits stay its own.
    flags |= child->effectiveFlags_ & ~uint32_t{0x1E00};
    phases |= child->effectivePhaseMask_;
  }
  // Items of a hidden branch add neither flags nor phases, which lets the render passes skip the
  // branch from above.
  if (visible) {
    for (uint32_t i = 0; i < items_.count; ++i) {
      Item *item = items_.items[i];
      if (item == nullptr) continue;
      const uint32_t itemFlags = item->GetItemFlags();
      if ((itemFlags & sceneItemExcluded) != 0 || (itemFlags & (sceneItemRender | sceneItemPreRender)) == 0) continue;
      // Only the render and pre-render bits travel upward; an item's update, placement and culling
      // bits concern the item alone.
      flags |= itemFlags & (sceneItemRender | sceneItemPreRender);
      phases |= item->GetPhaseBits();
    }
  }
  StoreEffectiveMasks(flags, phases);
}

void S3DScene::Space::FinishTimers(S3DScene *scene) {
  for (uint32_t i = 0; i < timers_.count; ++i) {
    Timer *timer = timers_.items[i];
    if (timer == nullptr || !timer->Finish(scene, this)) continue;
    // Timers that report themselves finished are discarded as in Update: deleted if owned,
    // otherwise just removed from the list.
    if (timer->IsDeletedWhenDone()) delete timer;
    timers_.items[i] = nullptr;
  }
  timers_.Compact();
}

// Hidden and excluded members are included, so they have met the device before they are first
// shown.
void S3DScene::Space::AttachRenderDevice(S3DRenderDevice *device) {
  for (uint32_t i = 0; i < children_.count; ++i)
    if (children_.items[i] != nullptr) children_.items[i]->AttachRenderDevice(device);
  for (uint32_t i = 0; i < items_.count; ++i)
    if (items_.items[i] != nullptr) items_.items[i]->AttachRenderDevice(device);
  if (listener_ != nullptr) listener_->OnAttachRenderDevice(device);
}

void S3DScene::Space::CollectRenderResources(S3DRenderDevice *device, uint64_t flags) {
  for (uint32_t i = 0; i < children_.count; ++i)
    if (children_.items[i] != nullptr) children_.items[i]->CollectRenderResources(device, flags);
  for (uint32_t i = 0; i < items_.count; ++i)
    if (items_.items[i] != nullptr) items_.items[i]->CollectRenderResources(device, flags);
  if (listener_ != nullptr) listener_->OnCollectRenderResources(device, flags);
}

void S3DScene::Space::OnRenderPhase(S3DScene *scene, int32_t phase) {
  if ((ownFlags_ & (sceneItemHidden | sceneItemExcluded)) != 0) return;
  // A phase outside 0 to 31 has no bit, and shifting by it would be undefined. With bit 0 no child
  // is entered, though an item whose render class equals the phase still takes part.
  const uint32_t bit = phase >= 0 && phase < 32 ? 1u << phase : 0u;
  for (uint32_t i = 0; i < children_.count; ++i) {
    Space *child = children_.items[i];
    if (child == nullptr || (child->effectivePhaseMask_ & bit) == 0) continue;
    // Children may run as tasks during a scene pass, while the items and the listener of this
    // space are called directly. The listener must therefore not count on the child tasks having
    // finished.
    if (scene != nullptr && scene->GetPassDepth() != 0)
      scene->RunSpaceTask([=] { child->OnRenderPhase(scene, phase); });
    else
      child->OnRenderPhase(scene, phase);
  }
  for (uint32_t i = 0; i < items_.count; ++i) {
    Item *item = items_.items[i];
    if (item != nullptr && item->TakesPartIn(phase)) item->OnRenderPhase(scene, phase);
  }
  if (listener_ != nullptr) listener_->OnRenderPhase(scene, phase);
}

// Mask may name several phases at once, and one shared bit is enough to take part. Only the
// excluded flag stops the space here; a hidden space is not turned away by this test.
void S3DScene::Space::PreRender(S3DScene *scene, S3DRenderBufferInterface *buffer, uint32_t mask) {
  if ((ownFlags_ & sceneItemExcluded) != 0 || buffer == nullptr) return;
  buffer->PushTransformation();
  // Placed inside the pushed transformation, so that children and items build on this space's
  // frame. The null colour leaves the colour effect out of this pass.
  ScenePlace(scene, buffer, ownFlags_, *this, nullptr);
  for (uint32_t i = 0; i < children_.count; ++i) {
    Space *child = children_.items[i];
    if (child != nullptr && (child->effectiveFlags_ & sceneItemPreRender) != 0 && (child->effectivePhaseMask_ & mask) != 0)
      child->PreRender(scene, buffer, mask);
  }
  // Geometry an item records straight into a collision set carries the item as its user data.
  auto *set = BSLCast<S3DCollision>(static_cast<BSLObject *>(buffer));
  for (uint32_t i = 0; i < items_.count; ++i) {
    Item *item = items_.items[i];
    if (item == nullptr || (item->GetItemFlags() & sceneItemPreRender) == 0 || (item->GetPhaseBits() & mask) == 0)
      continue;
    // Set before the item's PreRender, so that the geometry it records is tagged with this item
    // and not with the one before it.
    if (set != nullptr) set->AttachMeshUserObject(static_cast<MGLObject *>(item));
    item->PreRender(scene, buffer);
  }
  if (listener_ != nullptr) listener_->OnPreRender(scene, buffer);
  buffer->PopTransformation();
}

void S3DScene::Space::Render(S3DScene *scene, S3DRenderContextInterface *context, uint32_t inherited, int32_t phase,
                             uint64_t drawFlags) {
  if ((ownFlags_ & (sceneItemHidden | sceneItemExcluded)) != 0 || context == nullptr) return;
  // A handler below may throw: the placement and the settings are given back on every way out.
  S3DTransformationScope pushed(*context);
  const S3DSceneColorPair colour{colorMultiplier, colorOffset};
  ScenePlace(scene, context, ownFlags_, *this, &colour);
  // Culling needs the placement made above, since it tests the target's current origin. Leaving
  // here is clean: shader and shading are still unchanged, and the scope pops the transformation.
  if (SceneIsCulled(scene, context, ownFlags_)) return;
  const uint64_t shading = context->GetShadingFlag();
  // The upper 16 bits of an override block the matching lower bits. An own override of 0x00010002
  // with 0x1 inherited gives w 0x00010003, and the blocked 0x1 drops out, leaving 0x2 in the low
  // half of e.
  const uint32_t w = shadingOverride | inherited;
  const uint32_t e = w & ~(w >> 16);
  const uint64_t u = ShadingFromOverride(shading, e);
  S3DCustomShader *previous = context->GetCustomShader();
  const bool shaderChanged = customShader_ != nullptr && previous != customShader_;
  // Declared before the changes below and after the transformation scope, so it covers a throw
  // from either change and runs before the transformation is popped.
  S3DSceneEndingScope restored([&] {
    if (shaderChanged) context->AttachCustomShader(previous);
    if (u != shading) context->SetShadingFlag(shading);
  });
  if (shaderChanged) context->AttachCustomShader(customShader_);
  if (u != shading) context->SetShadingFlag(u);
  for (uint32_t i = 0; i < parameters_.GetCount(); ++i) {
    S3DShaderParameterTable::Entry *entry = parameters_.GetAt(i);
    if (entry == nullptr || entry->value == nullptr) continue;
    // The context takes wide names, so the stored name is widened one character at a time; the
    // extra element is the closing zero.
    std::vector<wchar_t> wide(entry->name.GetLength() + 1, 0);
    for (uint32_t c = 0; c < entry->name.GetLength(); ++c) wide[c] = entry->name.GetText()[c];
    context->SetCustomShaderUniform(wide.data(), entry->value->kind, entry->value->data, entry->value->count);
  }
  if (listener_ != nullptr) listener_->OnBeforeDraw(scene, context, drawFlags);
  // Children receive the own lower bits plus the inherited ones this space does not block. In the
  // example above, 0x00010002 over an inherited 0x1 passes on 0x2.
  const uint32_t passed = (shadingOverride & 0xFFFF) | (inherited & ~(shadingOverride >> 16));
  const uint32_t bit = phase >= 0 && phase < 32 ? 1u << phase : 0u;
  for (uint32_t i = 0; i < children_.count; ++i) {
    Space *child = children_.items[i];
    // 0x1801 joins the render, hidden and excluded bits, so a child is drawn only with the first
    // set and the other two clear.
    if (child != nullptr && (child->effectiveFlags_ & 0x1801) == 0x1 && (child->effectivePhaseMask_ & bit) != 0)
      child->Render(scene, context, passed, phase, drawFlags);
  }
  for (uint32_t i = 0; i < items_.count; ++i) {
    Item *item = items_.items[i];
    if (item != nullptr && (item->GetItemFlags() & 0x1001) == 0x1 && item->TakesPartIn(phase))
      item->Render(scene, context, drawFlags);
  }
  // The space's own content is drawn after its children and items, and before the listener's
  // OnDraw.
  RenderSpaceContent(scene, context, phase, drawFlags);
  if (listener_ != nullptr) {
    listener_->OnDraw(scene, context, drawFlags);
    listener_->OnAfterDraw(scene, context, drawFlags);
  }
}

// Uses the lock of the scene above, or the scene system's lock while the space is in no scene.
// Locking and unlocking each look up the scene anew, so the space must stay under the same scene
// between the two calls.
int32_t S3DScene::Space::LockScene(int64_t timeout_ms) {
  if (S3DScene *scene = GetScene()) return scene->Lock(timeout_ms);
  return LockSceneSystem(timeout_ms);
}

int32_t S3DScene::Space::UnlockScene() {
  if (S3DScene *scene = GetScene()) return scene->Unlock();
  return UnlockSceneSystem();
}

int32_t S3DScene::Space::GetSceneLockCount() {
  if (S3DScene *scene = GetScene()) return scene->GetLockCount();
  return GetSceneSystemLockCount();
}

void S3DScene::Space::AddItem(Item *item) {
  if (item == nullptr || !items_.Append(item)) return;
  if (!item->Listings().Add(this)) {
    // The list and the item's listings must agree, so a failed listing takes the new entry back
    // out, and the references stay as they were.
    items_.items[--items_.count] = nullptr;
    return;
  }
  ScenePointReference(item->OwnerReference(), AsObject(this));
  ScenePointReference(item->LinkReference(), AsObject(this));
}

// True only when the item was removed and its link to this space was cleared as well. False can
// therefore also mean that the item was removed but follows another space's frame, a link that is
// kept.
bool S3DScene::Space::DetachItem(Item *item) {
  if (item == nullptr || !items_.RemoveFirst(item)) return false;
  item->Listings().RemoveOne(this);
  item->OwnerReference().Detach();
  if (item->GetLinkSpace() != this) return false;
  item->LinkReference().Detach();
  return true;
}

void S3DScene::Space::AddChildSpace(Space *space) {
  // A space above this one, through any space that lists it, would close a ring.
  if (space == nullptr || SpaceEncloses(space, this)) return;
  if (!children_.Append(space)) return;
  // Works like AddItem: without room in the child's listings the append is undone before any
  // reference changes.
  if (!space->listings_.Add(this)) {
    children_.items[--children_.count] = nullptr;
    return;
  }
  ScenePointReference(space->owner_, AsObject(this));
  ScenePointReference(space->link_, AsObject(this));
}

bool S3DScene::Space::DetachChildSpace(Space *space) {
  if (space == nullptr || !children_.RemoveFirst(space)) return false;
  space->listings_.RemoveOne(this);
  space->owner_.Detach();
  // A link that ChangeLinkSpace or AttachLinkSpace pointed elsewhere survives the removal, and the
  // false result tells the caller so.
  if (space->link_.GetTarget() != AsObject(this)) return false;
  space->link_.Detach();
  return true;
}

void S3DScene::Space::UnlinkItems() {
  for (uint32_t i = 0; i < items_.count; ++i) {
    Item *item = items_.items[i];
    if (item == nullptr) continue;
    // One listing goes for each entry, so an item listed twice here loses both of its listings
    // over the loop.
    item->Listings().RemoveOne(this);
    item->OwnerReference().Detach();
    if (item->GetLinkSpace() == this) item->LinkReference().Detach();
    items_.items[i] = nullptr;
  }
  items_.count = 0;
}

void S3DScene::Space::UnlinkChildSpaces() {
  for (uint32_t i = 0; i < children_.count; ++i) {
    Space *child = children_.items[i];
    if (child == nullptr) continue;
    child->listings_.RemoveOne(this);
    child->owner_.Detach();
    if (child->link_.GetTarget() == AsObject(this)) child->link_.Detach();
    children_.items[i] = nullptr;
  }
  children_.count = 0;
}

void S3DScene::Space::AddTimer(Timer *timer) {
  if (timer != nullptr) timers_.Append(timer);
}

// Changes the space that is followed without moving this one: the old frame is taken in world
// terms and converted to the new space. Without rotation, going from a link space at (10, 0, 0) to
// one at (4, 0, 0) stores the offset (6, 0, 0).
void S3DScene::Space::ChangeLinkSpace(Space *space) {
  if (GetLinkSpace() == space) return;
  double l[9], o[3];
  // Must be read before the reference is re-pointed, because the result depends on the current
  // link space.
  GetLinkTransformation(l, o);
  // Null asks for the owner space; if there is none either, the link is cleared.
  if (space == nullptr) space = GetOwnerSpace();
  if (space != nullptr) {
    double s[9], origin[3];
    space->ApplyLinkTransformation(s, origin);
    SceneReexpress(l, o, s, origin);
  }
  ScenePointReference(link_, AsObject(space));
  SetLinkFrame(l, o);
}

// Unlike ChangeLinkSpace, this resets the link frame, so the own matrix and position count
// directly from the new space and the world placement may change.
void S3DScene::Space::AttachLinkSpace(Space *space) {
  if (space == nullptr) space = GetOwnerSpace();
  ScenePointReference(link_, AsObject(space));
  SceneIdentity(linkMatrix_);
  linkOffset_[0] = linkOffset_[1] = linkOffset_[2] = 0;
}

// Writes nine 32-bit words, the names of children, items and timers, the shader's name and then
// the parameters. LoadObject reads the same order, so both must change together.
int32_t S3DScene::Space::SaveObject(SSystem::SFileInterface *stream) {
  MGLObjectSavingMapper *mapper = MGLObjectSavingMapper::GetCurrent();
  if (mapper == nullptr) return 1;
  uint32_t opacity = 0;
  // The float is stored by its bit pattern, which brings back exactly the same value on loading.
  std::memcpy(&opacity, &layerOpacity_, 4);
  const uint32_t words[9] = {effectiveFlags_, effectivePhaseMask_, phaseMask_, excludedPhases_,
                             static_cast<uint32_t>(layerOrder_), layerMask_, opacity,
                             static_cast<uint32_t>(screenColorMode_), static_cast<uint32_t>(screenDepthMode_)};
  for (uint32_t word : words)
    if (!SceneWriteU32(stream, word)) return 1;
  auto writeList = [&](auto &list) {
    if (!SceneWriteU32(stream, list.count)) return false;
    for (uint32_t i = 0; i < list.count; ++i) {
      // An empty slot still writes a null name, so that the number of names matches the count
      // written before them.
      MGLObject *object = list.items[i] != nullptr ? static_cast<MGLObject *>(list.items[i]) : nullptr;
      if (!SceneWriteName(stream, object != nullptr ? mapper->GetObjectName(object) : nullptr)) return false;
    }
    return true;
  };
  if (!writeList(children_) || !writeList(items_) || !writeList(timers_)) return 1;
  MGLObject *shaderObject = customShader_ != nullptr ? BSLCast<MGLObject>(static_cast<BSLObject *>(customShader_)) : nullptr;
  const wchar_t *shaderName = shaderObject != nullptr ? mapper->GetObjectName(shaderObject) : nullptr;
  if (!SceneWriteName(stream, shaderName)) return 1;
  if (!SceneWriteU32(stream, parameters_.GetCount())) return 1;
  for (uint32_t i = 0; i < parameters_.GetCount(); ++i) {
    S3DShaderParameterTable::Entry *entry = parameters_.GetAt(i);
    // The parameter count is already in the stream, so an entry without a value cannot be skipped
    // and fails the save.
    if (entry == nullptr || entry->value == nullptr) return 1;
    const uint64_t bytes = entry->value->GetByteSize();
    std::vector<wchar_t> wide(entry->name.GetLength() + 1, 0);
    for (uint32_t c = 0; c < entry->name.GetLength(); ++c) wide[c] = entry->name.GetText()[c];
    if (!SceneWriteName(stream, wide.data()) || !SceneWriteU32(stream, entry->value->kind) ||
        !SceneWriteU32(stream, static_cast<uint32_t>(entry->value->count)))
      return 1;
    if (bytes != 0 && stream->Write(entry->value->data, bytes) != bytes) return 1;
  }
  return 0;
}

int32_t S3DScene::Space::LoadObject(SSystem::SFileInterface *stream) {
  MGLObjectSavingMapper *mapper = MGLObjectSavingMapper::GetCurrent();
  if (mapper == nullptr) return 1;
  // All nine words are read before any is stored, so a stream that ends among them leaves the
  // space unchanged.
  uint32_t words[9];
  for (uint32_t &word : words)
    if (!SceneReadU32(stream, &word)) return 1;
  effectiveFlags_ = words[0];
  effectivePhaseMask_ = words[1];
  phaseMask_ = words[2];
  excludedPhases_ = words[3];
  layerOrder_ = static_cast<int32_t>(words[4]);
  layerMask_ = words[5];
  std::memcpy(&layerOpacity_, &words[6], 4);
  screenColorMode_ = static_cast<int32_t>(words[7]);
  screenDepthMode_ = static_cast<int32_t>(words[8]);
  // The previous members leave properly: references cleared, owned timers deleted.
  UnlinkChildSpaces();
  // The old members go only after the words have arrived and before new ones are added. A failure
  // further on leaves the space with what has been loaded up to then.
  UnlinkItems();
  DeleteOwnedTimers();
  parameters_.RemoveBetween(0, parameters_.GetCount());
  std::vector<wchar_t> name;
  auto readObjects = [&](auto &&add) {
    uint32_t n = 0;
    // The count is checked against the stream before the loop, so that a count too large for it is
    // refused early.
    if (!SceneReadU32(stream, &n) || !SceneFits(stream, n, 4)) return false;
    for (uint32_t i = 0; i < n; ++i) {
      if (!SceneReadName(stream, &name)) return false;
      // The mapper owns what it hands out: what does not fit the list is skipped.
      SSystem::SObject *found = name[0] != 0 ? mapper->FindObjectByName(name.data()) : nullptr;
      if (found != nullptr) add(static_cast<BSLObject *>(found));
    }
    return true;
  };
  // An object of the wrong class casts to null, which the add methods ignore, so it is skipped
  // without failing the load.
  if (!readObjects([&](BSLObject *o) { AddChildSpace(BSLCast<Space>(o)); })) return 1;
  if (!readObjects([&](BSLObject *o) { AddItem(BSLCast<Item>(o)); })) return 1;
  if (!readObjects([&](BSLObject *o) { AddTimer(BSLCast<Timer>(o)); })) return 1;
  if (!SceneReadName(stream, &name)) return 1;
  // Cleared first, so that an empty or unknown name, or an object that is no shader, leaves the
  // space without one.
  customShader_ = nullptr;
  if (name[0] != 0)
    if (SSystem::SObject *found = mapper->FindObjectByName(name.data()))
      customShader_ = BSLCast<S3DCustomShader>(static_cast<BSLObject *>(found));
  uint32_t n = 0;
  if (!SceneReadU32(stream, &n) || !SceneFits(stream, n, 12)) return 1;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t kind = 0, count = 0;
    if (!SceneReadName(stream, &name) || !SceneReadU32(stream, &kind) || !SceneReadU32(stream, &count)) return 1;
    const uint32_t size = ShaderValueElementSize(kind);
    // A kind without an element size cannot be read past, so it ends the load. The size check
    // comes before the buffer is allocated, which keeps a false count from asking for huge memory.
    if (size == 0 || !SceneFits(stream, count, size)) return 1;
    std::vector<uint8_t> data(static_cast<size_t>(count) * size);
    if (!data.empty() && stream->Read(data.data(), data.size()) != data.size()) return 1;
    auto value = std::make_unique<S3DShaderValue>();
    value->SetValue(kind, data.data(), count);
    // The pointer is released only here, so a value is still freed if SetValue throws.
    parameters_.SetAt(name.data(), value.release());
  }
  return 0;
}

}  // namespace MovenaGL
